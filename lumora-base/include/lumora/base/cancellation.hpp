#pragma once

// The word from whoever waits for some work that it waits no more, so that the work can end
// early instead of keeping what it holds (a connection, a place in a queue). Copies share one
// signal; every member may be called from any thread.

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace lumora {

class Cancellation {
 public:
  Cancellation() : state_(std::make_shared<State>()) {}  // not cancelled
  // No move: a moved-from signal would be one that nobody can give.
  Cancellation(const Cancellation&) = default;
  Cancellation& operator=(const Cancellation&) = default;

  // The first call runs the hook, on the calling thread; later calls do nothing.
  void cancel() const {
    std::function<void()> hook;
    {
      std::lock_guard lock(state_->mutex);
      if (state_->cancelled) return;
      state_->cancelled = true;
      hook = std::exchange(state_->hook, nullptr);
    }
    if (hook) hook();
  }

  bool cancelled() const {
    std::lock_guard lock(state_->mutex);
    return state_->cancelled;
  }

  // How the work ends itself, in place of an earlier hook (an empty one drops it). Run at
  // once, on the calling thread, when the signal was given already.
  void on_cancel(std::function<void()> hook) const {
    {
      std::lock_guard lock(state_->mutex);
      if (!state_->cancelled) {
        state_->hook = std::move(hook);
        return;
      }
    }
    if (hook) hook();
  }

  bool operator==(const Cancellation&) const = default;  // the same signal, not an equal one

 private:
  struct State {
    std::mutex mutex;
    bool cancelled = false;
    std::function<void()> hook;
  };
  std::shared_ptr<State> state_;
};

}  // namespace lumora
