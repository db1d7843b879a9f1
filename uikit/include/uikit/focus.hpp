#pragma once

// A focus handle names one focusable place (the root view, an input). Copies share identity.

#include <memory>

namespace uikit {

class Window;

class FocusHandle {
 public:
  FocusHandle() : token_(std::make_shared<char>()) {}
  bool is_focused(const Window& window) const;
  void focus(Window& window) const;
  bool operator==(const FocusHandle&) const = default;

 private:
  std::shared_ptr<char> token_;  // only its address matters
  friend class Window;
  friend struct WindowAccessFocus;
};

struct WindowAccessFocus {
  static const char* token(const FocusHandle& handle) { return handle.token_.get(); }
};

}  // namespace uikit
