/*
 * A queue of coroutine tasks, awaited in turn by a single drain. Each push raises `unfinished_`,
 * and a push that finds no drain running spawns one; the drain lowers the count after each task,
 * and waiters wake at zero.
 */
#include "shell/serial_tasks.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <exception>
#include <string>
#include <utility>

namespace lumora::app {

void SerialTasks::push(Start start, std::string_view what) {
  {
    const std::lock_guard lock(mutex_);
    queue_.push_back(Queued{.start = std::move(start), .what = std::string(what)});
    // Counts the running task as well as the waiting ones: with three pushed and the first ended,
    // it is 2 while the queue holds one.
    ++unfinished_;
    if (running_) return;
    running_ = true;
  }
  // The runtime refused the task (it has shut down): what waits is dropped.
  net::spawn_task(drain, shared_from_this())
      .on_complete([self = shared_from_this()](Result<void> ended) {
        if (!ended) self->stop();
      });
}

bool SerialTasks::take(Queued& next) {
  const std::lock_guard lock(mutex_);
  if (queue_.empty()) {
    // Cleared under the lock that found the queue empty, so a push coming after it starts a new
    // drain.
    running_ = false;
    return false;
  }
  next = std::move(queue_.front());
  queue_.pop_front();
  return true;
}

bool SerialTasks::wait_until_idle(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  return idle_.wait_until(lock, deadline, [this] { return unfinished_ == 0; });
}

std::size_t SerialTasks::unfinished() const {
  const std::lock_guard lock(mutex_);
  return unfinished_;
}

void SerialTasks::ended_one() {
  const std::lock_guard lock(mutex_);
  // The test for zero keeps the unsigned count from wrapping once stop() has reset it.
  if (unfinished_ > 0 && --unfinished_ == 0) idle_.notify_all();
}

// Nothing runs any more: what waited is dropped, and nobody waits for it.
void SerialTasks::stop() {
  const std::lock_guard lock(mutex_);
  queue_.clear();
  running_ = false;
  unfinished_ = 0;
  idle_.notify_all();
}

net::Task<void> SerialTasks::drain(std::shared_ptr<SerialTasks> self) {
  // Kept outside the loop body so the start closure, and whatever its task refers to in it,
  // outlives the await.
  Queued next;
  while (self->take(next)) {
    std::string error;
    try {
      co_await next.start();
    } catch (const std::exception& e) {
      error = e.what();
    } catch (...) {
      error = "an unknown exception";
    }
    if (!error.empty())
      std::fputs(fmt::format("{} failed: {}\n", next.what, error).c_str(), stderr);
    self->ended_one();
  }
}

}  // namespace lumora::app
