/*
 * A queue of closures emptied by at most one drain at a time, which is what keeps the jobs in
 * order. A push starts a drain on the blocking pool only when `running_` is false; otherwise the
 * drain already going picks the job up. The mutex guards the queue and the flag, and is not held
 * while a job runs, so a job may push another.
 */
#include "shell/serial_jobs.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <exception>
#include <utility>

#include "lumora/api/net/runtime.hpp"

namespace lumora::app {
namespace {

std::string what_of(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "an unknown exception";
  }
}

// The job, then its stand-in when it threw; one exception ends neither the queue nor its
// thread.
void run_guarded(const std::function<void()>& run, std::string_view what,
                 const std::function<void()>& failed) {
  std::exception_ptr error;
  try {
    run();
    return;
  } catch (...) {
    error = std::current_exception();
  }
  std::fputs(fmt::format("{} failed: {}\n", what, what_of(error)).c_str(), stderr);
  if (!failed) return;
  try {
    failed();
  } catch (...) {
  }
}

}  // namespace

void SerialJobs::push(std::function<void()> job, std::string what, std::function<void()> failed) {
  {
    const std::lock_guard lock(mutex_);
    queue_.push_back(
        Job{.run = std::move(job), .what = std::move(what), .failed = std::move(failed)});
    if (running_) return;
    running_ = true;
  }
  // When the pool refuses the drain, everything queued is dropped without its `failed` being
  // called, and waiters are woken.
  if (!net::network_runtime().spawn_blocking([self = shared_from_this()] { self->drain(); })) {
    const std::lock_guard lock(mutex_);
    queue_.clear();
    running_ = false;
    idle_.notify_all();
  }
}

bool SerialJobs::wait_until_idle(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  ++waiting_;
  // The flag is tested, not the queue, which is already empty while the last job runs.
  const bool idle = idle_.wait_until(lock, deadline, [this] { return !running_; });
  --waiting_;
  return idle;
}

int SerialJobs::waiting() const {
  const std::lock_guard lock(mutex_);
  return waiting_;
}

void SerialJobs::drain() {
  for (;;) {
    // Declared inside the loop, so a job's captures are destroyed before the next job starts or
    // the queue is reported idle.
    Job job;
    {
      const std::lock_guard lock(mutex_);
      if (queue_.empty()) {
        running_ = false;
        idle_.notify_all();
        return;
      }
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    run_guarded(job.run, job.what, job.failed);
  }
}

}  // namespace lumora::app
