/*
 * Keeps the token in memory alone, guarded by one mutex; load returns a copy.
 */
#include "lumora/core/token/token_store.hpp"

namespace lumora {

std::optional<std::string> MemoryTokenStore::load() {
  const std::lock_guard lock(mutex_);
  return token_;
}

Result<void> MemoryTokenStore::save(std::string_view token) {
  std::string copy(token);
  const std::lock_guard lock(mutex_);
  token_ = std::move(copy);
  return {};
}

Result<void> MemoryTokenStore::clear() {
  // Declared before the lock, so the old token is freed after the mutex is released.
  std::optional<std::string> dropped;
  const std::lock_guard lock(mutex_);
  dropped.swap(token_);
  return {};
}

}  // namespace lumora
