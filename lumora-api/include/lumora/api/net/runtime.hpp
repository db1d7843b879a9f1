#pragma once

// The one process-wide runtime for network and file work: an io_context run by two worker
// threads and a growable pool for blocking jobs, every thread named "lumora-net". It is built
// on first use and never destroyed; quitting abandons whatever still runs. A test program
// ends it with shutdown() before the process exits, so that no runtime thread is left.
//
// - spawn(task): runs a coroutine on the workers; the JoinHandle can be awaited, given a
//   completion callback or waited on with a time-out. Dropping it detaches the task.
// - run_blocking(job): from inside a task, runs a callable on the blocking pool and resumes
//   the task with its value (or its exception).
// An exception that escapes a task ends that task alone; whoever observes its handle gets a
// failed Result naming the exception.

#include <asio/any_io_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>

#include <atomic>
#include <cassert>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "lumora/base/result.hpp"

namespace lumora::net {

inline constexpr const char* thread_name = "lumora-net";

// Every asynchronous operation of the network layer is a coroutine of this type.
// GCC 12: inside a coroutine, give the arguments of an awaited call as named values moved in
// (`Request request{...}; co_await client.fetch(std::move(request));`); a temporary built in
// the co_await expression itself is destroyed twice.
template <typename T>
using Task = asio::awaitable<T>;

namespace detail {

// What a task's handle and its runner share; the runner keeps it alive, so a dropped handle
// leaves the task running.
template <typename T>
class JoinState {
 public:
  using Callback = std::function<void(Result<T>)>;

  void complete(Result<T> outcome) {
    Callback callback;
    {
      std::lock_guard lock(mutex_);
      done_ = true;
      if (callback_) {
        callback = std::move(callback_);
      } else {
        outcome_.emplace(std::move(outcome));
      }
    }
    done_signal_.notify_all();
    if (callback) callback(std::move(outcome));
  }

  // Runs the callback at once when the task has already ended.
  void set_callback(Callback callback) {
    std::unique_lock lock(mutex_);
    assert(!callback_ && "a task's outcome goes to one observer");
    if (!done_) {
      callback_ = std::move(callback);
      return;
    }
    assert(outcome_ && "the outcome was taken already");
    Result<T> outcome = std::move(*outcome_);
    outcome_.reset();
    lock.unlock();
    callback(std::move(outcome));
  }

  std::optional<Result<T>> wait_for(std::chrono::nanoseconds timeout) {
    std::unique_lock lock(mutex_);
    if (!done_signal_.wait_for(lock, timeout, [&] { return done_; })) return std::nullopt;
    assert(outcome_ && "the outcome was taken already");
    std::optional<Result<T>> outcome = std::move(outcome_);
    outcome_.reset();
    return outcome;
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_signal_;
  bool done_ = false;
  std::optional<Result<T>> outcome_;
  Callback callback_;
};

std::string describe_exception(std::exception_ptr error);

// The bridge from a callback to an awaitable: `start` is handed a completion that may run on
// any thread, once; the awaiting task resumes on its own executor with the value.
template <typename Value, typename Start>
Task<Value> await_callback(Start start) {
  auto initiate = [&start](auto handler) {
    auto executor = asio::get_associated_executor(handler);
    auto shared = std::make_shared<decltype(handler)>(std::move(handler));
    std::move(start)(std::function<void(Value)>([shared, executor](Value value) {
      asio::post(executor,
                 [shared, value = std::move(value)]() mutable { (*shared)(std::move(value)); });
    }));
  };
  Value value = co_await asio::async_initiate<decltype(asio::use_awaitable), void(Value)>(
      std::move(initiate), asio::use_awaitable);
  co_return value;
}

template <typename T>
Task<void> run_task(Task<T> task, std::shared_ptr<JoinState<T>> state) {
  std::optional<Result<T>> outcome;
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(task);
      outcome.emplace();
    } else {
      outcome.emplace(co_await std::move(task));
    }
  } catch (...) {
    outcome.emplace(fail(Error{describe_exception(std::current_exception())}));
  }
  state->complete(std::move(*outcome));
}

// Holds a value or nothing, so that a completion can carry "no value" next to an exception.
template <typename T>
struct Slot {
  std::optional<T> value;
};
template <>
struct Slot<void> {};

}  // namespace detail

// The handle of a spawned task. Its outcome goes to one observer: join, on_complete or a
// successful wait_for. A failed Result means the task ended abnormally.
template <typename T>
class JoinHandle {
 public:
  explicit JoinHandle(std::shared_ptr<detail::JoinState<T>> state) : state_(std::move(state)) {}

  // Awaited from another task; resumes on that task's executor.
  Task<Result<T>> join() {
    // Named locals only: GCC 12 mishandles temporaries inside `co_return co_await`.
    auto start = [state = state_](std::function<void(Result<T>)> complete) {
      state->set_callback(std::move(complete));
    };
    Result<T> outcome = co_await detail::await_callback<Result<T>>(std::move(start));
    co_return outcome;
  }

  // Called on a runtime thread when the task ends, or at once when it has ended already.
  void on_complete(std::function<void(Result<T>)> callback) {
    state_->set_callback(std::move(callback));
  }

  // Blocks the calling thread; none when the task has not ended within the time-out, and the
  // handle stays usable then.
  std::optional<Result<T>> wait_for(std::chrono::nanoseconds timeout) {
    return state_->wait_for(timeout);
  }

 private:
  std::shared_ptr<detail::JoinState<T>> state_;
};

class NetworkRuntime {
 public:
  NetworkRuntime(const NetworkRuntime&) = delete;
  NetworkRuntime& operator=(const NetworkRuntime&) = delete;

  asio::any_io_executor executor() { return io_context_.get_executor(); }

  // After shutdown the handle fails at once; a task spawned while shutdown runs may never end.
  template <typename T>
  JoinHandle<T> spawn(Task<T> task) {
    auto state = std::make_shared<detail::JoinState<T>>();
    if (shut_down_.load()) {
      state->complete(fail(Error{"the network runtime has shut down"}));
    } else {
      asio::co_spawn(io_context_, detail::run_task(std::move(task), state), asio::detached);
    }
    return JoinHandle<T>(std::move(state));
  }

  // Runs the job on a blocking-pool thread and forgets it (long-lived loops, fire-and-forget
  // file work). An exception escaping the job is dropped. False, with the job dropped, once
  // shutdown has begun.
  [[nodiscard]] bool spawn_blocking(std::function<void()> job);

  // How a long-lived blocking job is told to end: shutdown calls `stop` once, before it waits
  // for the pool. Called at once when shutdown has begun already.
  void on_shutdown(std::function<void()> stop);

  // Ends the runtime for good within `bound`: the long-lived jobs are told to stop, the
  // workers stop (tasks not yet ended are abandoned), queued blocking jobs still run and every
  // thread is joined. False when a thread was still busy at the bound; it is left running,
  // and a later call waits for it again.
  bool shutdown(std::chrono::nanoseconds bound);

 private:
  friend NetworkRuntime* build_network_runtime();
  NetworkRuntime();

  asio::io_context io_context_;
  asio::executor_work_guard<asio::io_context::executor_type> keep_running_;
  std::atomic<bool> shut_down_ = false;
  std::mutex shutdown_mutex_;
  std::vector<std::function<void()>> stop_hooks_;
};

// The runtime, built by the first call on any thread (concurrent first calls build one).
// A runtime that cannot be built ends the process with a message.
NetworkRuntime& network_runtime();

// The one way to start a task from outside a coroutine: task(args...) on the runtime, with the
// arguments taken by value and moved into the coroutine. A temporary is then never a coroutine
// argument, the form GCC 12 at -O3 destroys twice.
template <typename TaskFn, typename... Args>
auto spawn_task(TaskFn task, Args... args) {
  return network_runtime().spawn(std::invoke(std::move(task), std::move(args)...));
}

// From inside a task: runs `job` on the blocking pool and returns its value; an exception it
// throws is rethrown in the awaiting task, as is a std::runtime_error once shutdown has begun.
template <typename F>
Task<std::invoke_result_t<F&>> run_blocking(F job) {
  using R = std::invoke_result_t<F&>;
  struct Done {
    std::exception_ptr error;
    detail::Slot<R> slot;
  };
  auto start = [&job](std::function<void(Done)> complete) {
    auto work = std::make_shared<std::pair<F, std::function<void(Done)>>>(std::move(job),
                                                                          std::move(complete));
    const bool accepted = network_runtime().spawn_blocking([work] {
      Done done;
      try {
        if constexpr (std::is_void_v<R>) {
          work->first();
        } else {
          done.slot.value.emplace(work->first());
        }
      } catch (...) {
        done.error = std::current_exception();
      }
      work->second(std::move(done));
    });
    if (!accepted) {
      Done refused;
      refused.error =
          std::make_exception_ptr(std::runtime_error("the network runtime has shut down"));
      work->second(std::move(refused));
    }
  };
  Done done = co_await detail::await_callback<Done>(std::move(start));
  if (done.error) std::rethrow_exception(done.error);
  if constexpr (std::is_void_v<R>) {
    co_return;
  } else {
    co_return std::move(*done.slot.value);
  }
}

}  // namespace lumora::net
