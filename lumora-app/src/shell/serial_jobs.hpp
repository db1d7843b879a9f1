#pragma once

// Closures run one after the other on the runtime's blocking pool, in the order given, never on
// the UI thread: the keyring's calls keep their order (a save before the clear that follows
// it) without the window waiting for them.

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace lumora::app {

class SerialJobs : public std::enable_shared_from_this<SerialJobs> {
 public:
  // Any thread. Dropped once the runtime has shut down.
  void push(std::function<void()> job);

 private:
  void drain();

  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
  bool running_ = false;
};

}  // namespace lumora::app
