// The retry of the display connection at start, on a clock that moves only when the
// retry waits: whether it gets through and how long it keeps trying, never how fast
// the machine is.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "DisplayHold.h"

namespace {

// A clock that stands still but for the retry's own waits, which it records.
struct TStillClock {
  int64_t Now = 0;
  std::vector<int64_t> Waits;
  quill::TRetryTiming Timing() {
    return {[this] { return Now; }, [this](int64_t milliseconds) {
              Waits.push_back(milliseconds);
              Now += milliseconds;
            }};
  }
};

TEST(RetryFor, GetsThroughOnceAnAttemptDoesAndGivesUpWhenItsPatienceHasPassed) {
  // A server that drops the first two connections (it resets meanwhile).
  TStillClock clock;
  int attempts = 0;
  EXPECT_TRUE(quill::RetryFor([&attempts] { return ++attempts == 3; }, 5000, clock.Timing()));
  EXPECT_EQ(attempts, 3);
  EXPECT_EQ(clock.Waits, (std::vector<int64_t>{20, 40}));

  // At once: no wait.
  TStillClock first;
  EXPECT_TRUE(quill::RetryFor([] { return true; }, 5000, first.Timing()));
  EXPECT_TRUE(first.Waits.empty());

  // None gets through: the waits double up to half a second, the last one ends at the
  // patience, and one more attempt is made then.
  TStillClock never;
  attempts = 0;
  EXPECT_FALSE(quill::RetryFor([&attempts] { return ++attempts, false; }, 5000, never.Timing()));
  EXPECT_EQ(never.Waits, (std::vector<int64_t>{20, 40, 80, 160, 320, 500, 500, 500, 500, 500, 500, 500, 500, 380}));
  EXPECT_EQ(never.Now, 5000);
  EXPECT_EQ(attempts, static_cast<int>(never.Waits.size()) + 1);

  // Attempts that are slow themselves use up the patience as well.
  TStillClock slow;
  attempts = 0;
  EXPECT_FALSE(quill::RetryFor(
      [&] {
        ++attempts;
        slow.Now += 3000;
        return false;
      },
      5000, slow.Timing()));
  EXPECT_EQ(attempts, 2);
  EXPECT_EQ(slow.Waits, (std::vector<int64_t>{20}));
}

// Sets environment variables for its lifetime (none: unset).
class TEnvironment {
 public:
  void Set(const char* name, std::optional<std::string> value) {
    const char* old = std::getenv(name);
    saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
    value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
  }
  ~TEnvironment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      it->second ? ::setenv(it->first.c_str(), it->second->c_str(), 1) : ::unsetenv(it->first.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(DisplayHold, HoldsOnlyWhereQtOpensItsWindowsThroughX11) {
  struct TCase {
    std::optional<std::string> Platform, Display, Wayland, Session;
    bool X11;
  };
  const TCase cases[] = {
      {std::nullopt, ":1", std::nullopt, std::nullopt, true},
      {std::nullopt, ":1", std::nullopt, "x11", true},
      {std::nullopt, ":1", "wayland-0", std::nullopt, false},
      {std::nullopt, ":1", std::nullopt, "wayland", false},
      {"xcb", ":1", "wayland-0", "wayland", true},
      {"xcb:nograb", ":1", std::nullopt, std::nullopt, true},
      {"xcb;wayland", ":1", std::nullopt, std::nullopt, true},
      {"wayland;xcb", ":1", std::nullopt, std::nullopt, false},
      {"offscreen", ":1", std::nullopt, std::nullopt, false},
      {"xcb", std::nullopt, std::nullopt, std::nullopt, false},
      {std::nullopt, "", std::nullopt, std::nullopt, false},
  };
  for (const TCase& c : cases) {
    TEnvironment environment;
    environment.Set("QT_QPA_PLATFORM", c.Platform);
    environment.Set("DISPLAY", c.Display);
    environment.Set("WAYLAND_DISPLAY", c.Wayland);
    environment.Set("XDG_SESSION_TYPE", c.Session);
    EXPECT_EQ(quill::OpensWindowsThroughX11(), c.X11)
        << c.Platform.value_or("-") << " " << c.Display.value_or("-") << " " << c.Wayland.value_or("-") << " "
        << c.Session.value_or("-");
  }
  // No server at the display: nothing is held once the patience has passed.
  TEnvironment environment;
  environment.Set("QT_QPA_PLATFORM", "xcb");
  environment.Set("DISPLAY", ":64999");
  TStillClock clock;
  quill::TDisplayHold hold(clock.Timing());
  EXPECT_FALSE(hold.IsHeld());
  EXPECT_EQ(clock.Now, quill::TDisplayHold::kPatience);
}

}  // namespace
