// The stall meter: a task that keeps the UI thread from its loop shows as a stall at least as
// long as the task; the reset forgets it.

#include "uikit/stall_meter.hpp"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <thread>

#include "uikit/test_window.hpp"

namespace uikit {
namespace {

using namespace std::chrono_literals;

// Runs the UI thread's loop until `job` has run from it, then once more.
void run_in_loop(std::function<void()> job) {
  QEventLoop loop;
  QTimer::singleShot(0, [&] {
    job();
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
  });
  loop.exec();
}

TEST(StallMeter, ATaskThatHoldsTheLoopIsTheLongestStall) {
  ensure_test_application();
  StallMeter meter;
  run_in_loop([] { std::this_thread::sleep_for(80ms); });
  EXPECT_GE(meter.longest(), 80ms);
  meter.reset();
  EXPECT_LT(meter.longest(), 80ms);
}

}  // namespace
}  // namespace uikit
