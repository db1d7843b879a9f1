/*
 * Hands out memory from fixed-size blocks, which reset() keeps and refills from the first, while
 * large requests get allocations of their own.
 */
#include "uikit/arena.hpp"

namespace uikit {

void Arena::reset() {
  // Runs before large_ is cleared, as the values may lie there.
  for (Cleanup* c = cleanups_; c; c = c->next) c->destroy(c->value);
  cleanups_ = nullptr;
  large_.clear();
  elements_ = 0;
  block_ = 0;
  used_ = 0;
}

void* detail::ArenaResource::do_allocate(std::size_t bytes, std::size_t alignment) {
  return arena_.allocate(bytes, alignment);
}

void* Arena::allocate_slow(std::size_t size, std::size_t alignment) {
  if (size + alignment > block_size / 4) {
    large_.push_back(std::make_unique<std::byte[]>(size + alignment));
    const auto base = reinterpret_cast<std::uintptr_t>(large_.back().get());
    // Rounds up to the alignment: 0x1004 at 16 becomes 0x1010, within the extra bytes requested.
    return reinterpret_cast<void*>((base + alignment - 1) & ~(alignment - 1));
  }
  if (block_ < blocks_.size()) ++block_;  // the current one is full
  if (block_ == blocks_.size()) blocks_.push_back(std::make_unique<std::byte[]>(block_size));
  used_ = 0;
  return allocate(size, alignment);
}

}  // namespace uikit
