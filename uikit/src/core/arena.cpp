#include <cstdint>

#include "core/extras.hpp"
#include "uikit/cx.hpp"

namespace uikit {

void Arena::reset() {
  // Children are destroyed before their parents only by accident of order; elements do not
  // own each other, so any order is fine.
  for (Element* element : elements_) element->~Element();
  elements_.clear();
  for (detail::Extras* extras : extras_) extras->~Extras();
  extras_.clear();
  block_ = 0;
  used_ = 0;
}

detail::Extras& Arena::make_extras() {
  auto* extras =
      new (allocate(sizeof(detail::Extras), alignof(detail::Extras))) detail::Extras(&resource_);
  extras_.push_back(extras);
  return *extras;
}

void* detail::ArenaResource::do_allocate(std::size_t bytes, std::size_t alignment) {
  return arena_.allocate(bytes, alignment);
}

void* Arena::allocate(std::size_t size, std::size_t alignment) {
  for (;;) {
    if (block_ < blocks_.size()) {
      auto base = reinterpret_cast<std::uintptr_t>(blocks_[block_].get());
      std::uintptr_t start = (base + used_ + alignment - 1) & ~(alignment - 1);
      if (start + size <= base + block_size) {
        used_ = start + size - base;
        return reinterpret_cast<void*>(start);
      }
      ++block_;
      used_ = 0;
      continue;
    }
    blocks_.push_back(std::make_unique<std::byte[]>(block_size));
  }
}

}  // namespace uikit
