/*
 * Reaches through a TextInput's state_ pointer, so even a const input can have its text replaced,
 * and the state's address serves as identity.
 */
#pragma once

#include "uikit/text_input.hpp"

namespace uikit {

struct InputAccess {
  static auto& state(const TextInput& input) { return *input.state_; }
  static const void* identity(const TextInput& input) { return input.state_.get(); }
  static void send(const TextInput& input, const InputEvent& event);
  static void set_text_from_user(const TextInput& input, std::string text) {
    input.state_->text = std::move(text);
  }
};

}  // namespace uikit
