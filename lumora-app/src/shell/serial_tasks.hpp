#pragma once

// Tasks run one after another on the network runtime, in the order given: the metadata files of
// a bulk download go in turn. A hundred written at once, all in one folder, held both cores
// while they queued for the folder, and the UI thread waited for a core.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "lumora/api/net/runtime.hpp"

namespace lumora::app {

class SerialTasks : public std::enable_shared_from_this<SerialTasks> {
 public:
  using Start = std::function<net::Task<void>()>;

  // Any thread. Dropped once the runtime has shut down. A task that ends abnormally is reported
  // on standard error under `what`; the next one runs all the same.
  void push(Start start, std::string_view what);
  // Any thread but the queue's own: true once every task pushed so far has ended; false when
  // `deadline` came first.
  bool wait_until_idle(std::chrono::steady_clock::time_point deadline);
  // Any thread: the tasks pushed that have not ended.
  std::size_t unfinished() const;

 private:
  struct Queued {
    Start start;
    std::string what;
  };
  static net::Task<void> drain(std::shared_ptr<SerialTasks> self);
  bool take(Queued& next);  // false: nothing is left, and the queue no longer runs
  void ended_one();
  void stop();

  mutable std::mutex mutex_;
  std::condition_variable idle_;
  std::deque<Queued> queue_;
  std::size_t unfinished_ = 0;
  bool running_ = false;
};

}  // namespace lumora::app
