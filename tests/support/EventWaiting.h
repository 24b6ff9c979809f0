// Waiting for an event in a test: the event loop runs, blocked until something arrives,
// until a condition holds. A guard ends the wait when the condition still does not hold
// after a generous limit, so that a test whose event never comes fails instead of
// hanging; the limit is never what the test waits for.

#ifndef QUILL_TESTS_SUPPORT_EVENTWAITING_H_
#define QUILL_TESTS_SUPPORT_EVENTWAITING_H_

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <functional>

namespace quill::test {

// The limit of every wait for an event: far above what any event takes on a loaded
// machine.
constexpr std::chrono::milliseconds kEventLimit = std::chrono::seconds(60);

// Delivers events until Done holds; false when Limit passes first.
inline bool ProcessEventsUntil(const std::function<bool()>& done,
                               std::chrono::milliseconds limit = kEventLimit) {
  bool expired = false;
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&expired] { expired = true; });
  guard.start(limit);
  while (!done() && !expired) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return done();
}

}  // namespace quill::test

#endif  // QUILL_TESTS_SUPPORT_EVENTWAITING_H_
