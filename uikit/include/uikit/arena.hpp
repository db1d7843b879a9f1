#pragma once

// The frame's arena: elements, their texts and their listeners for one frame, in large blocks
// that are reused from frame to frame. Elements are dropped without running destructors; the
// few values that need one (a captured shared pointer, a handle) are registered and destroyed
// when the next frame starts.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <memory_resource>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace uikit {

class Arena;

namespace detail {
// Hands out arena memory to containers that live no longer than the frame; freeing is a no-op.
class ArenaResource final : public std::pmr::memory_resource {
 public:
  explicit ArenaResource(Arena& arena) : arena_(arena) {}

 private:
  void* do_allocate(std::size_t bytes, std::size_t alignment) override;
  void do_deallocate(void*, std::size_t, std::size_t) override {}
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
    return this == &other;
  }
  Arena& arena_;
};

template <typename Signature>
class FrameFn;

// A callable kept in the frame's arena: two pointers, no heap block. It can be turned into a
// std::function for what must outlive the frame (a drag in progress).
template <typename R, typename... Args>
class FrameFn<R(Args...)> {
 public:
  FrameFn() = default;
  explicit operator bool() const { return object_ != nullptr; }
  R operator()(Args... args) const { return ops_->invoke(object_, std::forward<Args>(args)...); }
  std::function<R(Args...)> to_function() const {
    return object_ ? ops_->to_function(object_) : std::function<R(Args...)>{};
  }

 private:
  struct Ops {
    R (*invoke)(void*, Args...);
    std::function<R(Args...)> (*to_function)(void*);
  };
  template <typename F>
  static constexpr Ops ops_for{
      [](void* f, Args... args) -> R { return (*static_cast<F*>(f))(std::forward<Args>(args)...); },
      [](void* f) { return std::function<R(Args...)>(*static_cast<F*>(f)); }};
  FrameFn(void* object, const Ops* ops) : object_(object), ops_(ops) {}
  void* object_ = nullptr;
  const Ops* ops_ = nullptr;
  friend class uikit::Arena;
};
}  // namespace detail

class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena() { reset(); }

  // An element; the arena never destroys it, so it must not need destroying.
  template <typename T, typename... Args>
  T& make(Args&&... args) {
    static_assert(std::is_trivially_destructible_v<T>, "elements are dropped, never destroyed");
    T* element = new (allocate(sizeof(T), alignof(T))) T(std::forward<Args>(args)...);
    element->arena_ = this;
    element->box_.index = static_cast<std::uint32_t>(elements_++);
    return *element;
  }
  // Any value; one that needs its destructor gets it when the frame ends.
  template <typename T, typename... Args>
  T& keep(Args&&... args) {
    T* value = new (allocate(sizeof(T), alignof(T))) T(std::forward<Args>(args)...);
    if constexpr (!std::is_trivially_destructible_v<T>) {
      auto* cleanup = new (allocate(sizeof(Cleanup), alignof(Cleanup)))
          Cleanup{cleanups_, [](void* v) { static_cast<T*>(v)->~T(); }, value};
      cleanups_ = cleanup;
    }
    return *value;
  }
  template <typename T>
  T& make_plain(const T& value) {  // for values that need no destructor
    static_assert(std::is_trivially_destructible_v<T>, "the arena does not destroy it");
    return *new (allocate(sizeof(T), alignof(T))) T(value);
  }
  template <typename T>
  T* make_array(std::size_t count) {  // value-initialised scratch for the frame
    static_assert(std::is_trivially_destructible_v<T>, "the arena does not destroy it");
    auto* first = static_cast<T*>(allocate(sizeof(T) * count, alignof(T)));
    for (std::size_t i = 0; i < count; ++i) new (first + i) T();
    return first;
  }
  std::string_view copy(std::string_view text) {  // a text kept for the frame
    if (text.empty()) return {};
    auto* place = static_cast<char*>(allocate(text.size(), 1));
    std::memcpy(place, text.data(), text.size());
    return {place, text.size()};
  }
  template <typename Signature, typename F>
  detail::FrameFn<Signature> function(F&& f) {  // a callable kept for the frame
    using Stored = std::decay_t<F>;
    Stored& stored = keep<Stored>(std::forward<F>(f));
    return detail::FrameFn<Signature>(&stored,
                                      &detail::FrameFn<Signature>::template ops_for<Stored>);
  }

  std::pmr::memory_resource* resource() { return &resource_; }
  void reset();                                   // drops everything made since the last reset
  std::size_t size() const { return elements_; }  // elements made since then

 private:
  struct Cleanup {
    Cleanup* next;
    void (*destroy)(void*);
    void* value;
  };
  void* allocate(std::size_t size, std::size_t alignment) {
    if (block_ < blocks_.size()) {
      const auto base = reinterpret_cast<std::uintptr_t>(blocks_[block_].get());
      const std::uintptr_t start = (base + used_ + alignment - 1) & ~(alignment - 1);
      if (start + size <= base + block_size) {
        used_ = start + size - base;
        return reinterpret_cast<void*>(start);
      }
    }
    return allocate_slow(size, alignment);
  }
  void* allocate_slow(std::size_t size, std::size_t alignment);
  static constexpr std::size_t block_size = 256 * 1024;
  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::size_t block_ = 0;  // index of the block being filled
  std::size_t used_ = 0;   // bytes used in it
  std::size_t elements_ = 0;
  std::vector<std::unique_ptr<std::byte[]>> large_;  // requests too big for a block
  Cleanup* cleanups_ = nullptr;
  detail::ArenaResource resource_{*this};
  friend class detail::ArenaResource;
};

}  // namespace uikit
