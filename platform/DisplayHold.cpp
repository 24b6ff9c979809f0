/*
 * Implements the retry loop, the environment test and the hold built on both. Each attempt of the
 * constructor opens a new xcb connection and keeps the first one with no error, and Release or the
 * destructor closes it.
 */
#include "DisplayHold.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

#include "SteadyClock.h"

namespace quill {

namespace {

void SleepMilliseconds(int64_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

bool RetryFor(const std::function<bool()>& attempt, int64_t patience, const TRetryTiming& timing) {
  const auto clock = timing.Clock ? timing.Clock : std::function<int64_t()>(SteadyMilliseconds);
  const auto wait = timing.Wait ? timing.Wait : std::function<void(int64_t)>(SleepMilliseconds);
  constexpr int64_t kFirstWait = 20;
  constexpr int64_t kLongestWait = 500;
  // The deadline is fixed before the first attempt, so time spent inside attempts also uses up the
  // patience. With 5000 ms and attempts that fail at once, the waits are 20, 40, 80, 160 and 320
  // ms, then 500 ms each, and the last wait is cut to what is left.
  const int64_t deadline = clock() + patience;
  int64_t pause = kFirstWait;
  while (!attempt()) {
    const int64_t left = deadline - clock();
    if (left <= 0) return false;
    wait(std::min(pause, left));
    pause = std::min(pause * 2, kLongestWait);
  }
  return true;
}

bool OpensWindowsThroughX11() {
  if (!IsSet("DISPLAY")) return false;
  if (IsSet("QT_QPA_PLATFORM")) {
    // A list of platforms to try in order, each with its options after a colon.
    const std::string_view platforms = std::getenv("QT_QPA_PLATFORM");
    // "wayland;xcb" gives "wayland", which is false. With no separator, the whole text is
    // compared.
    return platforms.substr(0, platforms.find_first_of(":;")) == "xcb";
  }
  const char* session = std::getenv("XDG_SESSION_TYPE");
  const bool wayland = IsSet("WAYLAND_DISPLAY") || (session != nullptr && std::strcmp(session, "wayland") == 0);
  return !wayland;
}

TDisplayHold::TDisplayHold(const TRetryTiming& timing) {
  if (!OpensWindowsThroughX11()) return;
  RetryFor(
      [this] {
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection) == 0) {
          connection_ = connection;
          return true;
        }
        // A failed xcb_connect still returns a connection object, and that object must be
        // disconnected too.
        xcb_disconnect(connection);
        return false;
      },
      kPatience, timing);
}

TDisplayHold::~TDisplayHold() { Release(); }

void TDisplayHold::Release() {
  if (connection_ == nullptr) return;
  xcb_disconnect(connection_);
  connection_ = nullptr;
}

}  // namespace quill
