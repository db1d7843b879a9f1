#pragma once

// A single-line text input owned by a view; its element is cx.input_view(input). Copies share
// one state.

#include <memory>
#include <string>

namespace uikit {

enum class InputMode { Plain, Masked };

class TextInput {
 public:
  explicit TextInput(std::string placeholder, InputMode mode = InputMode::Plain)
      : state_(std::make_shared<State>(State{std::move(placeholder), mode, {}})) {}

  const std::string& placeholder() const { return state_->placeholder; }
  InputMode mode() const { return state_->mode; }
  const std::string& text() const { return state_->text; }
  void set_text(std::string text) { state_->text = std::move(text); }  // keeps the focus

 private:
  struct State {
    std::string placeholder;
    InputMode mode;
    std::string text;
  };
  std::shared_ptr<State> state_;
  friend struct InputAccess;
};

}  // namespace uikit
