// The X display held while the program starts. An X server that has no client left
// resets, and drops a connection that it accepts in that moment: a program that starts
// as the last other client leaves (a window closer's poll, a script's xdotool) would
// find no display although the server is up. Before Qt opens its own connection, the
// program connects once itself, retrying for a short while, and holds that connection
// until Qt's is open: while a client is connected the server does not reset, so Qt's
// connection is never the one dropped.
//
// Only where Qt opens its windows through X11 (DISPLAY is set, and QT_QPA_PLATFORM
// names xcb first, or it is unset and no Wayland session runs); elsewhere nothing is
// held.
// Main thread only, before and while the application object is created.

#ifndef QUILL_PLATFORM_DISPLAYHOLD_H_
#define QUILL_PLATFORM_DISPLAYHOLD_H_

#include <cstdint>
#include <functional>

struct xcb_connection_t;

namespace quill {

// The time a retry reads and waits through, in milliseconds of a monotonic clock; the
// defaults are the steady clock and a sleep.
struct TRetryTiming {
  std::function<int64_t()> Clock;
  std::function<void(int64_t)> Wait;
};

// Calls Attempt until it succeeds or Patience ms have passed since the first call,
// waiting 20 ms after the first failure and twice as long after each further one (at
// most 500 ms, never past the patience). Whether an attempt succeeded.
bool RetryFor(const std::function<bool()>& attempt, int64_t patience, const TRetryTiming& timing = {});

// Whether Qt will open its windows through X11 first, as the environment tells it.
bool OpensWindowsThroughX11();

class TDisplayHold {
 public:
  // How long a start keeps trying to reach the display: far longer than a server's
  // reset takes, short for a user whose DISPLAY names no server.
  static constexpr int64_t kPatience = 5000;

  // Connects to the display DISPLAY names, retrying for kPatience, when Qt will use
  // X11; holds nothing otherwise or when no attempt got through.
  explicit TDisplayHold(const TRetryTiming& timing = {});
  ~TDisplayHold();
  TDisplayHold(const TDisplayHold&) = delete;
  TDisplayHold& operator=(const TDisplayHold&) = delete;

  bool IsHeld() const { return connection_ != nullptr; }
  // Closes the held connection, once Qt's own is open.
  void Release();

 private:
  xcb_connection_t* connection_ = nullptr;
};

}  // namespace quill

#endif  // QUILL_PLATFORM_DISPLAYHOLD_H_
