#pragma once

// An entity is a piece of view state owned by the UI; a weak handle lets a job that finishes
// later reach it only if it still exists, so a completion for a dropped view does nothing.
// A window that reads an entity while it renders is remembered by the entity, and notify()
// marks every such window dirty. Both are for the UI thread: post the completion to the UI
// executor first.

#include <memory>
#include <utility>
#include <vector>

#include "uikit/fwd.hpp"

namespace uikit {

namespace detail {

struct WindowLink {
  Window* window = nullptr;
};

// The windows that read an entity while rendering.
class Renderers {
 public:
  void note();          // adds the window rendering on this thread, if one is
  void notify() const;  // marks each window still open dirty

 private:
  std::vector<std::weak_ptr<WindowLink>> windows_;
};

// Set by a window for the duration of its render function.
class RenderingScope {
 public:
  explicit RenderingScope(const std::shared_ptr<WindowLink>& window);
  ~RenderingScope();
  RenderingScope(const RenderingScope&) = delete;
  RenderingScope& operator=(const RenderingScope&) = delete;

 private:
  const std::shared_ptr<WindowLink>* previous_;
};

template <typename T>
struct EntitySlot {
  template <typename... Args>
  explicit EntitySlot(Args&&... args) : value(std::forward<Args>(args)...) {}
  T value;
  Renderers renderers;
};

}  // namespace detail

template <typename T>
class Entity {
 public:
  template <typename... Args>
  explicit Entity(Args&&... args)
      : slot_(std::make_shared<detail::EntitySlot<T>>(std::forward<Args>(args)...)) {}

  T& get() {
    slot_->renderers.note();
    return slot_->value;
  }
  const T& get() const {
    slot_->renderers.note();
    return slot_->value;
  }
  WeakHandle<T> weak() const { return WeakHandle<T>(slot_); }
  void notify() const { slot_->renderers.notify(); }

 private:
  std::shared_ptr<detail::EntitySlot<T>> slot_;
};

template <typename T>
class WeakHandle {
 public:
  WeakHandle() = default;
  // Calls change(T&) when the entity still exists; false when it is gone.
  template <typename F>
  bool update(F&& change) const {
    const std::shared_ptr<detail::EntitySlot<T>> slot = slot_.lock();
    if (!slot) return false;
    std::forward<F>(change)(slot->value);
    return true;
  }
  // Marks the windows that rendered the entity dirty; false when it is gone.
  bool notify() const {
    const std::shared_ptr<detail::EntitySlot<T>> slot = slot_.lock();
    if (!slot) return false;
    slot->renderers.notify();
    return true;
  }
  bool alive() const { return !slot_.expired(); }

 private:
  explicit WeakHandle(const std::shared_ptr<detail::EntitySlot<T>>& slot) : slot_(slot) {}
  std::weak_ptr<detail::EntitySlot<T>> slot_;
  friend class Entity<T>;
};

}  // namespace uikit
