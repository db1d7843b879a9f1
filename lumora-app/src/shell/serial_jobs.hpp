#pragma once

// Closures run one after the other on the runtime's blocking pool, in the order given, never on
// the UI thread: the keyring's calls keep their order (a save before the clear that follows
// it) without the window waiting for them.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace lumora::app {

class SerialJobs : public std::enable_shared_from_this<SerialJobs> {
 public:
  // Any thread. Dropped once the runtime has shut down. A job that throws is reported on
  // standard error under `what` and `failed` runs in its place, so its answer still comes.
  void push(std::function<void()> job, std::string what = "a queued job",
            std::function<void()> failed = {});
  // Any thread but the queue's own. True once every job pushed so far has ended; false when
  // `deadline` came first.
  bool wait_until_idle(std::chrono::steady_clock::time_point deadline);
  // Any thread: how many threads are in wait_until_idle now.
  int waiting() const;

 private:
  struct Job {
    std::function<void()> run;
    std::string what;
    std::function<void()> failed;
  };
  void drain();

  mutable std::mutex mutex_;
  std::condition_variable idle_;
  int waiting_ = 0;
  std::deque<Job> queue_;
  bool running_ = false;
};

}  // namespace lumora::app
