#pragma once

// An entity is a piece of view state owned by the UI; a weak handle lets a job that finishes
// later reach it only if it still exists, so a completion for a dropped view does nothing.
// Both are for the UI thread: post the completion to the UI executor first.

#include <memory>
#include <utility>

namespace uikit {

template <typename T>
class WeakHandle;

template <typename T>
class Entity {
 public:
  template <typename... Args>
  explicit Entity(Args&&... args) : value_(std::make_shared<T>(std::forward<Args>(args)...)) {}

  T& get() { return *value_; }
  const T& get() const { return *value_; }
  WeakHandle<T> weak() const { return WeakHandle<T>(value_); }

 private:
  std::shared_ptr<T> value_;
};

template <typename T>
class WeakHandle {
 public:
  WeakHandle() = default;
  // Calls change(T&) when the entity still exists; false when it is gone.
  template <typename F>
  bool update(F&& change) const {
    const std::shared_ptr<T> value = value_.lock();
    if (!value) return false;
    std::forward<F>(change)(*value);
    return true;
  }
  bool alive() const { return !value_.expired(); }

 private:
  explicit WeakHandle(const std::shared_ptr<T>& value) : value_(value) {}
  std::weak_ptr<T> value_;
  friend class Entity<T>;
};

}  // namespace uikit
