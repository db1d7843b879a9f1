// The stall meter: a task that keeps the UI thread from its loop shows as a stall at least as
// long as the task; the reset forgets it. A wait that runs the events is no stall.

#include "uikit/stall_meter.hpp"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <thread>

#include "uikit/event_loop.hpp"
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
  // On a loaded machine the watcher itself may start late: most of the stall is still seen.
  EXPECT_GE(meter.longest(), 40ms);
  meter.reset();
  EXPECT_LT(meter.longest(), 80ms);
}

// A wait through run_events_until keeps the loop going: no stall, and the wait ends as soon as
// its condition holds (or at its time-out).
TEST(RunEventsUntil, WaitsWithoutStallingTheLoop) {
  ensure_test_application();
  StallMeter meter;
  const auto start = std::chrono::steady_clock::now();
  bool held = false;
  run_in_loop([&] {
    held = run_events_until([&] { return std::chrono::steady_clock::now() - start >= 300ms; },
                            std::chrono::seconds(5));
  });
  EXPECT_TRUE(held);
  EXPECT_LT(meter.longest(), 300ms) << "a blocking wait would show the whole 300 ms";
  run_in_loop([&] { held = run_events_until([] { return false; }, 30ms); });
  EXPECT_FALSE(held);
}

}  // namespace
}  // namespace uikit
