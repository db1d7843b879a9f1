#include "shell/serial_jobs.hpp"

#include <utility>

#include "lumora/api/net/runtime.hpp"

namespace lumora::app {

void SerialJobs::push(std::function<void()> job) {
  {
    const std::lock_guard lock(mutex_);
    queue_.push_back(std::move(job));
    if (running_) return;
    running_ = true;
  }
  if (!net::network_runtime().spawn_blocking([self = shared_from_this()] { self->drain(); })) {
    const std::lock_guard lock(mutex_);
    queue_.clear();
    running_ = false;
  }
}

void SerialJobs::drain() {
  for (;;) {
    std::function<void()> job;
    {
      const std::lock_guard lock(mutex_);
      if (queue_.empty()) {
        running_ = false;
        return;
      }
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    // One job's exception ends neither the queue nor the thread.
    try {
      job();
    } catch (...) {
    }
  }
}

}  // namespace lumora::app
