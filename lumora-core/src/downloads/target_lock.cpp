#include "downloads/target_lock.hpp"

#include <asio/async_result.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace lumora::downloads {

namespace {

// A held key maps to the resumptions of those waiting for it.
struct Registry {
  std::mutex mutex;
  std::unordered_map<std::string, std::deque<std::function<void()>>> held;
};

Registry& registry() {
  static Registry* const instance = new Registry();  // never destroyed: tasks may outlive main
  return *instance;
}

}  // namespace

TargetLock::~TargetLock() {
  if (!held_) return;
  Registry& shared = registry();
  std::function<void()> next;
  {
    std::lock_guard lock(shared.mutex);
    auto found = shared.held.find(key_);
    if (found == shared.held.end()) return;
    if (found->second.empty()) {
      shared.held.erase(found);
      return;
    }
    next = std::move(found->second.front());
    found->second.pop_front();
  }
  next();
}

net::Task<TargetLock> lock_target(std::string key) {
  // The resumption is queued under the same lock that tells whether the key is held, so a
  // release in between cannot be missed.
  auto initiate = [&key](auto handler) {
    auto executor = asio::get_associated_executor(handler);
    auto shared = std::make_shared<decltype(handler)>(std::move(handler));
    auto resume = [shared, executor] { asio::post(executor, [shared] { (*shared)(); }); };
    Registry& lock_registry = registry();
    {
      std::lock_guard lock(lock_registry.mutex);
      auto [found, inserted] = lock_registry.held.try_emplace(key);
      if (!inserted) {
        found->second.push_back(std::move(resume));
        return;
      }
    }
    resume();
  };
  co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(std::move(initiate),
                                                                       asio::use_awaitable);
  co_return TargetLock(std::move(key));
}

}  // namespace lumora::downloads
