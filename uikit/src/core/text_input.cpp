/*
 * Lets code set an input's text and listen to its events; a listener lives as long as the token
 * its subscriber holds.
 */
#include "uikit/text_input.hpp"

#include "core/input_access.hpp"

namespace uikit {

void TextInput::set_text(std::string text) {
  state_->text = std::move(text);
  if (state_->text_set) state_->text_set();
}

std::shared_ptr<void> TextInput::subscribe(std::function<void(const InputEvent&)> listener) {
  auto token = std::make_shared<std::function<void(const InputEvent&)>>(std::move(listener));
  // Dead listeners are swept here, as send() merely skips them.
  std::erase_if(state_->listeners, [](const auto& weak) { return weak.expired(); });
  state_->listeners.push_back(token);
  return token;
}

void InputAccess::send(const TextInput& input, const InputEvent& event) {
  // Locked up front, so a listener may subscribe or drop a token during the calls without
  // disturbing the loop.
  std::vector<std::shared_ptr<std::function<void(const InputEvent&)>>> calls;
  for (const auto& weak : input.state_->listeners) {
    if (auto fn = weak.lock()) calls.push_back(std::move(fn));
  }
  for (const auto& fn : calls) (*fn)(event);
}

}  // namespace uikit
