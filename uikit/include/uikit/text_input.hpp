#pragma once

// A single-line text input owned by a view; its element is cx.input_view(input). Copies share
// one state. The kit draws it with a native line edit placed over the element; the edit keys
// (undo, cut, paste, caret, selection, input methods) are the line edit's own.

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "uikit/focus.hpp"

namespace uikit {

class Window;

enum class InputMode { Plain, Masked };

namespace input_event {
struct Enter {
  bool secondary = false;  // Ctrl held
  bool operator==(const Enter&) const = default;
};
struct Changed {  // by the user; set_text() does not report itself
  bool operator==(const Changed&) const = default;
};
struct FocusGained {
  bool operator==(const FocusGained&) const = default;
};
struct FocusLost {
  bool operator==(const FocusLost&) const = default;
};
}  // namespace input_event
using InputEvent = std::variant<input_event::Enter, input_event::Changed, input_event::FocusGained,
                                input_event::FocusLost>;

class TextInput {
 public:
  explicit TextInput(std::string placeholder, InputMode mode = InputMode::Plain)
      : state_(std::make_shared<State>()) {
    state_->placeholder = std::move(placeholder);
    state_->mode = mode;
  }

  const std::string& placeholder() const { return state_->placeholder; }
  InputMode mode() const { return state_->mode; }
  const std::string& text() const { return state_->text; }
  void set_text(std::string text);  // keeps the focus where it is

  const FocusHandle& focus_handle() const { return state_->focus; }
  void focus(Window& window) const { state_->focus.focus(window); }
  bool is_focused(const Window& window) const { return state_->focus.is_focused(window); }

  // Events arrive on the UI thread while the returned token is kept.
  [[nodiscard]] std::shared_ptr<void> subscribe(std::function<void(const InputEvent&)> listener);
  bool operator==(const TextInput& other) const { return state_ == other.state_; }

 private:
  struct State {
    std::string placeholder;
    InputMode mode = InputMode::Plain;
    std::string text;
    FocusHandle focus;
    std::vector<std::weak_ptr<std::function<void(const InputEvent&)>>> listeners;
    std::function<void()> text_set;  // the line edit showing it takes the new text
  };
  std::shared_ptr<State> state_;
  friend struct InputAccess;
};

}  // namespace uikit
