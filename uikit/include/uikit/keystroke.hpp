#pragma once

// Keystrokes as bindings write them: "ctrl-f", "cmd-q", "escape". "cmd" is the platform
// modifier (the Super key on Linux).

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "uikit/actions.hpp"
#include "uikit/events.hpp"

namespace uikit {

struct Keystroke {
  Modifiers modifiers{};
  std::string key{};  // as KeyDownEvent names it
  bool operator==(const Keystroke&) const = default;
};

std::optional<Keystroke> parse_keystroke(std::string_view text);  // nullopt when unparsable
Keystroke keystroke(std::string_view text);  // a binding's keystroke: unparsable is fatal
bool matches(const Keystroke& stroke, const KeyDownEvent& event);

struct KeyBinding {
  KeyBinding(std::string_view stroke, const Action& action,
             std::optional<std::string> context = std::nullopt)
      : keystroke(uikit::keystroke(stroke)), action(action.clone()), context(std::move(context)) {}
  Keystroke keystroke;
  std::shared_ptr<const Action> action;
  std::optional<std::string> context;  // a key context on the focus path; none: anywhere
};

}  // namespace uikit
