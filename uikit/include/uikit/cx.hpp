#pragma once

// The frame context handed to render functions: it makes the elements of one frame in the
// frame's arena. Everything it makes is released when the next frame starts.

#include <cstddef>
#include <memory>
#include <memory_resource>
#include <string>
#include <type_traits>
#include <vector>

#include "uikit/element.hpp"

namespace uikit {

class Window;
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
}  // namespace detail

// Elements of one frame, in large blocks so that rebuilding the tree costs little.
class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena() { reset(); }

  template <typename T, typename... Args>
  T& make(Args&&... args) {
    void* place = allocate(sizeof(T), alignof(T));
    T* element = new (place) T(std::forward<Args>(args)...);
    element->arena_ = this;
    elements_.push_back(element);
    return *element;
  }
  detail::Extras& make_extras();  // an element's listeners and interaction data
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
  std::pmr::memory_resource* resource() { return &resource_; }
  void reset();  // destroys every element made since the last reset
  std::size_t size() const { return elements_.size(); }

 private:
  void* allocate(std::size_t size, std::size_t alignment);
  static constexpr std::size_t block_size = 256 * 1024;
  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::size_t block_ = 0;  // index of the block being filled
  std::size_t used_ = 0;   // bytes used in it
  std::vector<Element*> elements_;
  std::vector<detail::Extras*> extras_;
  detail::ArenaResource resource_{*this};
  friend class detail::ArenaResource;
};

class Cx {
 public:
  Cx(Window& window, Arena& arena) : window_(window), arena_(arena) {}

  Div& div() { return arena_.make<Div>(); }
  Text& text(std::string content) { return arena_.make<Text>(std::move(content)); }
  Svg& svg(std::string path, float width, float height) {
    return arena_.make<Svg>(std::move(path)).w(width).h(height);
  }
  Img& img(std::string source) { return arena_.make<Img>(std::move(source)); }
  InputView& input_view(const TextInput& input) { return arena_.make<InputView>(input).w_full(); }
  Scrollbar& scrollbar(const ScrollHandle& handle) { return arena_.make<Scrollbar>(handle); }
  Anchored& anchored() { return arena_.make<Anchored>(); }
  Deferred& deferred(Element& child, int priority) {
    return arena_.make<Deferred>(child, priority);
  }
  Empty& empty() { return arena_.make<Empty>(); }

  Window& window() const { return window_; }

 private:
  Window& window_;
  Arena& arena_;
};

}  // namespace uikit
