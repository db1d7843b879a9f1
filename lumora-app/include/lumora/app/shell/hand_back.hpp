#pragma once

// The one seam between the network runtime and the UI thread. A job runs on
// net::network_runtime() with copies of what it needs; when it ends, its outcome is posted to
// the window's UI executor and applied there to the view through a weak handle, so a view
// that is gone by then is never touched and the outcome is dropped. Timers take the same road
// without a job. Nothing of the view crosses to a runtime thread.
//
//   root.hand_back.spawn(fetch(url, client), [](Lumora& view, Result<Bytes> outcome) { ... });
//
// A failed Result in a completion means the job ended abnormally (it threw); the caller
// decides what that means for its own job.

#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

#include "lumora/api/net/runtime.hpp"
#include "lumora/api/result.hpp"
#include "uikit/entity.hpp"
#include "uikit/executor.hpp"

namespace lumora::app {

// Forwards to a UI executor until closed; from then on work given to it is dropped. Runtime
// threads post through it, so that closing it (before the executor goes) leaves them nothing
// to reach.
class UiExecutorRelay final : public uikit::Executor {
 public:
  explicit UiExecutorRelay(uikit::Executor& target) : target_(&target) {}
  void close();
  void post(uikit::Task task) override;
  uikit::TimerId after(uikit::Duration delay, uikit::Task task) override;
  void cancel(uikit::TimerId timer) override;
  uikit::TimePoint now() const override;

 private:
  mutable std::mutex mutex_;
  uikit::Executor* target_;
};

// Called on the UI thread as a job starts; the token it returns is kept until the job's
// outcome has been applied (or dropped).
using JobTracker = std::function<std::shared_ptr<void>()>;

template <typename View>
class HandBack {
 public:
  HandBack() = default;  // goes nowhere: every update is dropped
  HandBack(std::shared_ptr<uikit::Executor> executor, uikit::WeakHandle<View> view,
           JobTracker track = {})
      : executor_(std::move(executor)), view_(std::move(view)), track_(std::move(track)) {}

  // Any thread: change(View&) runs on the UI thread, unless the view is gone by then.
  template <typename F>
  void post(F change) const {
    if (!executor_) return;
    executor_->post([view = view_, change = std::move(change)]() mutable { view.update(change); });
  }

  // UI thread: change(View&) after `delay` on the executor's clock, unless the view is gone.
  template <typename F>
  void after(uikit::Duration delay, F change) const {
    if (!executor_) return;
    executor_->after(delay,
                     [view = view_, change = std::move(change)]() mutable { view.update(change); });
  }

  // complete(View&, Result<T>) on the UI thread once the job has ended.
  template <typename T, typename F>
  void await(net::JoinHandle<T> job, F complete) const {
    static_assert(std::is_invocable_v<F&, View&, Result<T>>,
                  "a completion takes the view and the job's Result");
    std::shared_ptr<void> running = track_ ? track_() : nullptr;
    job.on_complete([executor = executor_, view = view_, complete = std::move(complete),
                     running = std::move(running)](Result<T> outcome) mutable {
      if (!executor) return;
      executor->post([view = std::move(view), complete = std::move(complete),
                      outcome = std::move(outcome), running = std::move(running)]() mutable {
        view.update([&](View& target) { complete(target, std::move(outcome)); });
      });
    });
  }

  // Starts the task on the network runtime and awaits it.
  template <typename T, typename F>
  void spawn(net::Task<T> task, F complete) const {
    await(net::network_runtime().spawn(std::move(task)), std::move(complete));
  }

  // Runs job() on the runtime's blocking pool (file and CPU work) and awaits it; an exception
  // it throws is the failed Result.
  template <typename Job, typename F>
  void spawn_blocking(Job job, F complete) const {
    using T = std::invoke_result_t<Job&>;
    spawn(blocking_task<T>(std::move(job)), std::move(complete));
  }

  uikit::Executor* executor() const { return executor_.get(); }
  const uikit::WeakHandle<View>& view() const { return view_; }

 private:
  template <typename T, typename Job>
  static net::Task<T> blocking_task(Job job) {
    if constexpr (std::is_void_v<T>) {
      co_await net::run_blocking(std::move(job));
    } else {
      T value = co_await net::run_blocking(std::move(job));
      co_return value;
    }
  }

  // Shared so that a completion arriving on a runtime thread never posts to a dead executor.
  std::shared_ptr<uikit::Executor> executor_;
  uikit::WeakHandle<View> view_;
  JobTracker track_;
};

}  // namespace lumora::app
