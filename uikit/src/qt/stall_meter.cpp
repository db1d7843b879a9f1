#include "uikit/stall_meter.hpp"

#include <QMetaObject>
#include <QObject>
#include <algorithm>
#include <atomic>
#include <thread>

namespace uikit {

namespace {

using Clock = std::chrono::steady_clock;

// How often the watcher knocks; a stall is measured to within this.
constexpr std::chrono::milliseconds knock_interval = StallMeter::resolution;

}  // namespace

// A watcher thread posts a knock to the UI thread every couple of milliseconds with the time it
// was sent; the UI thread answers it when its loop comes round. The longest wait of a knock is
// the longest the loop was away, whatever the event dispatcher.
struct StallMeter::State {
  QObject context;  // lives on the UI thread; posted knocks die with it
  Clock::duration longest{};
  std::atomic<bool> stop = false;
  std::thread watcher;

  void start() {
    watcher = std::thread([this] {
      while (!stop.load()) {
        const Clock::time_point sent = Clock::now();
        QMetaObject::invokeMethod(
            &context, [this, sent] { longest = std::max(longest, Clock::now() - sent); },
            Qt::QueuedConnection);
        std::this_thread::sleep_for(knock_interval);
      }
    });
  }
};

StallMeter::StallMeter() : state_(std::make_unique<State>()) { state_->start(); }

StallMeter::~StallMeter() {
  state_->stop.store(true);
  state_->watcher.join();
}

std::chrono::nanoseconds StallMeter::longest() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(state_->longest);
}

void StallMeter::reset() { state_->longest = {}; }

}  // namespace uikit
