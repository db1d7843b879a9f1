#include "lumora/api/net/runtime.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <list>
#include <system_error>
#include <thread>

namespace lumora::net {
namespace {

constexpr int worker_count = 2;
// Defaults of a common multi-threaded runtime: a generous cap and a 10 s idle keep-alive.
constexpr std::size_t blocking_thread_limit = 512;
constexpr auto blocking_keep_alive = std::chrono::seconds(10);

using Deadline = std::chrono::steady_clock::time_point;

// Threads kept until they are joined, none ever detached: one that ends is joined by the next
// reap or join_all, so that a leak check at exit finds no thread still going.
class ThreadGroup {
 public:
  // Named from the starting thread, so the name is in place before anyone can look.
  // Throws std::system_error when no thread can be started.
  void start(std::function<void()> body) {
    std::lock_guard lock(mutex_);
    const auto slot = running_.emplace(running_.end());
    try {
      *slot = std::thread([this, slot, body = std::move(body)]() mutable {
        body();
        body = nullptr;  // its captures die before the thread counts as ended
        std::lock_guard lock(mutex_);
        ended_.splice(ended_.end(), running_, slot);
        ended_signal_.notify_all();
      });
    } catch (...) {
      running_.erase(slot);
      throw;
    }
    pthread_setname_np(slot->native_handle(), thread_name);
  }

  // Joins the threads that have ended; they are past their body, so this does not wait long.
  void reap() {
    std::list<std::thread> ended;
    {
      std::lock_guard lock(mutex_);
      ended.swap(ended_);
    }
    for (std::thread& thread : ended) thread.join();
  }

  // Waits until every thread has ended or the deadline passed, and joins those that ended.
  // False when some still run.
  bool join_all(Deadline deadline) {
    bool all_ended = false;
    {
      std::unique_lock lock(mutex_);
      all_ended = ended_signal_.wait_until(lock, deadline, [&] { return running_.empty(); });
    }
    reap();
    return all_ended;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ended_signal_;
  std::list<std::thread> running_;  // a node per thread, which moves it to ended_ at its end
  std::list<std::thread> ended_;
};

ThreadGroup& worker_threads() {
  static ThreadGroup* const group = new ThreadGroup();  // never destroyed, like the runtime
  return *group;
}

// Threads are started on demand, one per job waiting beyond the idle ones, and leave after the
// keep-alive without work. Jobs queue once the cap is reached.
class BlockingPool {
 public:
  // False once closed.
  bool submit(std::function<void()> job) {
    threads_.reap();
    std::unique_lock lock(mutex_);
    if (closed_) return false;
    jobs_.push_back(std::move(job));
    if (idle_ >= jobs_.size()) {
      lock.unlock();
      work_ready_.notify_one();
      return true;
    }
    if (thread_count_ >= blocking_thread_limit) return true;
    try {
      threads_.start([this] { run(); });
      ++thread_count_;
    } catch (const std::system_error&) {
      // With no thread at all the job would never run: report it to the caller.
      if (thread_count_ == 0) {
        jobs_.pop_back();
        throw;
      }
    }
    return true;
  }

  // Refuses new jobs; the queued ones still run, then every thread leaves and is joined.
  bool close(Deadline deadline) {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    work_ready_.notify_all();
    return threads_.join_all(deadline);
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (!jobs_.empty()) {
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        try {
          job();
        } catch (...) {
          // A detached job has nobody to tell; the thread stays in the pool.
        }
        job = nullptr;  // its captures die outside the lock
        lock.lock();
        continue;
      }
      if (closed_) break;
      ++idle_;
      const bool woken = work_ready_.wait_for(lock, blocking_keep_alive,
                                              [&] { return !jobs_.empty() || closed_; });
      --idle_;
      if (!woken) break;
    }
    --thread_count_;
  }

  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::deque<std::function<void()>> jobs_;
  std::size_t idle_ = 0;
  std::size_t thread_count_ = 0;
  bool closed_ = false;
  ThreadGroup threads_;
};

BlockingPool& blocking_pool() {
  static BlockingPool* const pool = new BlockingPool();  // never destroyed, like the runtime
  return *pool;
}

}  // namespace

namespace detail {

std::string describe_exception(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return std::string("the task ended abnormally: ") + e.what();
  } catch (...) {
    return "the task ended abnormally";
  }
}

}  // namespace detail

NetworkRuntime::NetworkRuntime()
    : io_context_(worker_count), keep_running_(asio::make_work_guard(io_context_)) {
  for (int i = 0; i < worker_count; ++i) {
    worker_threads().start([this] {
      for (;;) {
        try {
          io_context_.run();
          return;
        } catch (...) {
          // A handler that throws must not take a worker with it.
        }
      }
    });
  }
}

bool NetworkRuntime::spawn_blocking(std::function<void()> job) {
  return !shut_down_.load() && blocking_pool().submit(std::move(job));
}

void NetworkRuntime::on_shutdown(std::function<void()> stop) {
  {
    std::lock_guard lock(shutdown_mutex_);
    if (!shut_down_.load()) {
      stop_hooks_.push_back(std::move(stop));
      return;
    }
  }
  stop();
}

bool NetworkRuntime::shutdown(std::chrono::nanoseconds bound) {
  const Deadline deadline = std::chrono::steady_clock::now() + bound;
  std::vector<std::function<void()>> hooks;
  {
    std::lock_guard lock(shutdown_mutex_);
    if (!shut_down_.exchange(true)) hooks.swap(stop_hooks_);
  }
  for (auto& stop : hooks) stop();
  io_context_.stop();
  const bool workers_ended = worker_threads().join_all(deadline);
  const bool pool_ended = blocking_pool().close(deadline);
  return workers_ended && pool_ended;
}

NetworkRuntime* build_network_runtime() {
  try {
    return new NetworkRuntime();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "failed to build the async runtime: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "failed to build the async runtime\n");
  }
  std::abort();
}

NetworkRuntime& network_runtime() {
  // Leaked on purpose: no destructor may race the workers at exit.
  static NetworkRuntime* const runtime = build_network_runtime();
  return *runtime;
}

}  // namespace lumora::net
