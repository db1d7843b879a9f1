/*
 * Blocks the caller in a nested Qt event loop, polling a condition until it holds or time runs
 * out.
 */
#include "uikit/event_loop.hpp"

#include <QEventLoop>
#include <QTimer>

namespace uikit {

namespace {
constexpr std::chrono::milliseconds poll_interval{5};
}  // namespace

bool run_events_until(const std::function<bool()>& done, std::chrono::nanoseconds timeout) {
  if (done()) return true;
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(poll_interval);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
  poll.start();
  // Rounds down to whole milliseconds: 1.9 ms becomes 1.
  deadline.start(std::chrono::duration_cast<std::chrono::milliseconds>(timeout));
  loop.exec();
  // Asked again, as either timer may have ended the loop.
  return done();
}

}  // namespace uikit
