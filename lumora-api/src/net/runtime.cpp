#include "lumora/api/net/runtime.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <system_error>
#include <thread>

namespace lumora::net {
namespace {

constexpr int worker_count = 2;
// Defaults of a common multi-threaded runtime: a generous cap and a 10 s idle keep-alive.
constexpr std::size_t blocking_thread_limit = 512;
constexpr auto blocking_keep_alive = std::chrono::seconds(10);

// Named from the starting thread, so the name is in place before anyone can look.
void start_named_thread(std::function<void()> body) {
  std::thread thread(std::move(body));
  pthread_setname_np(thread.native_handle(), thread_name);
  thread.detach();
}

// Threads are started on demand, one per job waiting beyond the idle ones, and leave after the
// keep-alive without work. Jobs queue once the cap is reached.
class BlockingPool {
 public:
  void submit(std::function<void()> job) {
    std::unique_lock lock(mutex_);
    jobs_.push_back(std::move(job));
    if (idle_ >= jobs_.size()) {
      lock.unlock();
      work_ready_.notify_one();
      return;
    }
    if (threads_ >= blocking_thread_limit) return;
    try {
      start_named_thread([this] { run(); });
      ++threads_;
    } catch (const std::system_error&) {
      // With no thread at all the job would never run: report it to the caller.
      if (threads_ == 0) {
        jobs_.pop_back();
        throw;
      }
    }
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
      ++idle_;
      const bool woken =
          work_ready_.wait_for(lock, blocking_keep_alive, [&] { return !jobs_.empty(); });
      --idle_;
      if (!woken) {
        --threads_;
        return;
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::deque<std::function<void()>> jobs_;
  std::size_t idle_ = 0;
  std::size_t threads_ = 0;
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
    start_named_thread([this] {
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

void NetworkRuntime::spawn_blocking(std::function<void()> job) {
  blocking_pool().submit(std::move(job));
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
