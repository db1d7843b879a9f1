/*
 * Turns text such as "ctrl-shift-a" into a Keystroke and compares keystrokes with key events.
 * Parsing strips modifier prefixes from the left, then checks what remains against the known keys.
 * parse_keystroke reports bad text as nullopt, while keystroke wraps it and aborts the program.
 */
#include "uikit/keystroke.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>

namespace uikit {

namespace {

constexpr std::array named_keys = {
    "escape", "enter", "tab",  "space", "backspace", "delete",   "insert", "up",  "down",
    "left",   "right", "home", "end",   "pageup",    "pagedown", "f1",     "f2",  "f3",
    "f4",     "f5",    "f6",   "f7",    "f8",        "f9",       "f10",    "f11", "f12"};

// Letters count only in lower case, so "ctrl-A" does not parse.
bool valid_key(std::string_view key) {
  if (key.size() == 1) {
    const char c = key[0];
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view("`-=[]\\;',./").find(c) != std::string_view::npos;
  }
  for (std::string_view name : named_keys) {
    if (key == name) return true;
  }
  return false;
}

}  // namespace

std::optional<Keystroke> parse_keystroke(std::string_view text) {
  Keystroke stroke;
  for (;;) {
    // In "ctrl--" the first dash is at 4 of 6 characters, so ctrl is taken; the "-" left over ends
    // the text and becomes the key.
    const std::size_t dash = text.find('-');
    // The last part is the key; "ctrl--" binds the minus key.
    if (dash == std::string_view::npos || dash + 1 == text.size()) break;
    const std::string_view part = text.substr(0, dash);
    if (part == "ctrl") {
      stroke.modifiers.control = true;
    } else if (part == "alt") {
      stroke.modifiers.alt = true;
    } else if (part == "shift") {
      stroke.modifiers.shift = true;
    } else if (part == "cmd" || part == "super") {
      stroke.modifiers.platform = true;
    } else if (part == "fn") {
      stroke.modifiers.function = true;
    } else {
      return std::nullopt;
    }
    text.remove_prefix(dash + 1);
  }
  // Empty text gets here too and is refused.
  if (!valid_key(text)) return std::nullopt;
  stroke.key = std::string(text);
  return stroke;
}

Keystroke keystroke(std::string_view text) {
  auto stroke = parse_keystroke(text);
  if (!stroke) {
    // Bindings are written in the program; a bad one is a mistake to fix, not to skip.
    std::fprintf(stderr, "uikit: cannot parse the keystroke \"%.*s\"\n",
                 static_cast<int>(text.size()), text.data());
    std::abort();
  }
  return *stroke;
}

bool matches(const Keystroke& stroke, const KeyDownEvent& event) {
  // Modifiers are compared as a whole, so a ctrl-a binding ignores an event that also has shift
  // held.
  return stroke.key == event.key && stroke.modifiers == event.modifiers;
}

}  // namespace uikit
