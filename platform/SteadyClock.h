// SteadyMilliseconds: the time in milliseconds of the system's steady clock, which no
// change of the wall clock moves. It is the real clock behind the clocks that platform
// units take injected (the help viewer's patience, the display connection's retries),
// so that tests can give them one of their own.

#ifndef QUILL_PLATFORM_STEADYCLOCK_H_
#define QUILL_PLATFORM_STEADYCLOCK_H_

#include <chrono>
#include <cstdint>

namespace quill {

inline int64_t SteadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace quill

#endif  // QUILL_PLATFORM_STEADYCLOCK_H_
