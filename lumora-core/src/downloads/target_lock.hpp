#pragma once

// Serialises the writers of one file in this process: two downloads of the same target
// would otherwise write one partial file at the same time. Waiters are served first come,
// first served, and a lock passes straight to the next waiter.

#include <cerrno>
#include <string>
#include <system_error>

#include "lumora/api/net/runtime.hpp"

namespace lumora::downloads {

// errno of the call that just failed, as an error code.
inline std::error_code last_error() { return {errno, std::generic_category()}; }

class TargetLock {
 public:
  explicit TargetLock(std::string key) : key_(std::move(key)) {}
  TargetLock(TargetLock&& other) noexcept : key_(std::move(other.key_)), held_(other.held_) {
    other.held_ = false;
  }
  TargetLock& operator=(TargetLock&&) = delete;
  TargetLock(const TargetLock&) = delete;
  TargetLock& operator=(const TargetLock&) = delete;
  ~TargetLock();

 private:
  std::string key_;
  bool held_ = true;
};

// `key` names the file uniquely (a canonical path). Resumes once no other holder is left.
net::Task<TargetLock> lock_target(std::string key);

}  // namespace lumora::downloads
