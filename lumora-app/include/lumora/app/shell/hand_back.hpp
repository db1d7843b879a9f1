#pragma once

// The one seam between the network runtime and the UI thread. A job runs on
// net::network_runtime() with copies of what it needs; when it ends, its outcome becomes a
// message, posted to the window's UI executor and sent there to the root view, so a view that
// is gone by then is never touched and the message is dropped. Nothing of the view crosses to
// a runtime thread.
//
//   hand_back.spawn(to_msg, download_item, client, item, folder);
//
// A job is given as its task function and the arguments, taken by value and moved into the
// coroutine: no temporary is ever a coroutine argument, the form GCC 12 destroys twice.
// `to_msg(Result<T>)` turns the outcome into the message; a failed Result means the job ended
// abnormally.

#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

#include "lumora/api/net/runtime.hpp"
#include "lumora/api/result.hpp"
#include "lumora/app/shell/send.hpp"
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
// outcome has been sent (or dropped).
using JobTracker = std::function<std::shared_ptr<void>()>;

class HandBack {
 public:
  HandBack() = default;  // goes nowhere: every outcome is dropped
  HandBack(std::shared_ptr<uikit::Executor> executor, Send send, JobTracker track = {})
      : executor_(std::move(executor)), send_(std::move(send)), track_(std::move(track)) {}

  // Any thread: the message is sent on the UI thread.
  void post(Msg msg) const {
    if (!executor_) return;
    executor_->post([send = send_, msg = std::move(msg)]() mutable { send(std::move(msg)); });
  }

  // The job's outcome, as to_msg makes it, once the job has ended.
  template <typename T, typename ToMsg>
  void await(net::JoinHandle<T> job, ToMsg to_msg) const {
    static_assert(std::is_invocable_r_v<Msg, ToMsg&, Result<T>>,
                  "to_msg takes the job's Result and makes the message");
    std::shared_ptr<void> running = track_ ? track_() : nullptr;
    job.on_complete([executor = executor_, send = send_, to_msg = std::move(to_msg),
                     running = std::move(running)](Result<T> outcome) mutable {
      if (!executor) return;
      Msg msg = to_msg(std::move(outcome));
      executor->post([send = std::move(send), msg = std::move(msg),
                      running = std::move(running)]() mutable { send(std::move(msg)); });
    });
  }

  // Starts task(args...) on the network runtime and awaits it.
  template <typename ToMsg, typename TaskFn, typename... Args>
  void spawn(ToMsg to_msg, TaskFn task, Args... args) const {
    await(net::spawn_task(std::move(task), std::move(args)...), std::move(to_msg));
  }

  // Runs job() on the runtime's blocking pool (file and CPU work) and awaits it; an exception
  // it throws is the failed Result.
  template <typename ToMsg, typename Job>
  void spawn_blocking(ToMsg to_msg, Job job) const {
    using T = std::invoke_result_t<Job&>;
    spawn(std::move(to_msg), blocking_task<T, Job>, std::move(job));
  }

  uikit::Executor* executor() const { return executor_.get(); }
  const Send& send() const { return send_; }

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
  Send send_;
  JobTracker track_;
};

}  // namespace lumora::app
