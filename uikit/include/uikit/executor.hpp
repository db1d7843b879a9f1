#pragma once

// The UI executor: work posted from any thread runs on the UI thread in order, timers fire on
// the UI thread, and now() is the clock animations read. QtExecutor runs on Qt's event loop;
// ManualExecutor runs only when a test says so, on a virtual clock.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace uikit {

using Duration = std::chrono::steady_clock::duration;
using TimePoint = std::chrono::steady_clock::time_point;
using Task = std::function<void()>;

struct TimerId {
  std::uint64_t value = 0;
  bool operator==(const TimerId&) const = default;
};

class Executor {
 public:
  virtual ~Executor() = default;
  virtual void post(Task task) = 0;                      // any thread; runs on the UI thread
  virtual TimerId after(Duration delay, Task task) = 0;  // UI thread
  virtual void cancel(TimerId timer) = 0;                // nothing once it has run
  virtual TimePoint now() const = 0;
};

// Needs a QCoreApplication; the tasks run while its event loop does.
class QtExecutor : public Executor {
 public:
  QtExecutor();
  ~QtExecutor() override;
  void post(Task task) override;
  TimerId after(Duration delay, Task task) override;
  void cancel(TimerId timer) override;
  TimePoint now() const override { return std::chrono::steady_clock::now(); }

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

// Nothing runs by itself: run_pending() runs posted work, advance() moves the virtual clock
// and fires the timers that fall due, in order of their due time.
class ManualExecutor : public Executor {
 public:
  void post(Task task) override;
  TimerId after(Duration delay, Task task) override;
  void cancel(TimerId timer) override;
  TimePoint now() const override;

  std::size_t run_pending();     // posted tasks, also those posted meanwhile; returns how many
  void advance(Duration delay);  // fires due timers at their own time, running posted work too
  std::size_t pending() const;   // posted tasks not yet run

 private:
  mutable std::mutex mutex_;  // post() may come from any thread
  std::deque<Task> posted_;
  TimePoint now_{};
  std::uint64_t next_timer_ = 1;
  std::multimap<TimePoint, std::pair<std::uint64_t, Task>> timers_;
};

// Runs work away from the UI thread (decoding); the default is a thread pool of the kit's own.
using BackgroundRunner = std::function<void(Task)>;
BackgroundRunner thread_pool_runner();
// Waits until that pool has run all it was given, at most `bound`; false when still busy.
bool wait_for_thread_pool(Duration bound);
BackgroundRunner inline_runner();  // runs at once on the calling thread, for tests

}  // namespace uikit
