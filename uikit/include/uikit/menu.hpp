#pragma once

// Menus as data: a popup menu's entries dispatch their action through the window (from the
// focus up to the root, then to the application); the application's menus ("Lumora", "Edit",
// "Window") are kept by the platform and not drawn.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "uikit/actions.hpp"
#include "uikit/color.hpp"

namespace uikit {

struct MenuItem {
  std::string label{};                     // empty for a separator
  std::shared_ptr<const Action> action{};  // null for a separator

  template <typename A>
  static MenuItem entry(std::string label, A action) {
    return MenuItem{std::move(label), std::make_shared<A>(std::move(action))};
  }
  static MenuItem separator() { return MenuItem{}; }
  bool is_separator() const { return !action; }
};

// How a popup menu is drawn, so that it looks like the window it opens over rather than the
// desktop's own menus.
struct MenuStyle {
  Rgba background = hex(0xffffff);
  Rgba text = hex(0x000000);
  Rgba highlight_background = hex(0xe7e7e7);  // the entry under the pointer or the keys
  Rgba highlight_text = hex(0x000000);
  Rgba separator = hex(0xe5e5e5);
  Rgba border = hex(0xe5e5e5);
  std::string font_family = "Lato";
  float font_size = 13;  // px
  bool operator==(const MenuStyle&) const = default;
};

struct Menu {
  std::string name{};
  std::vector<MenuItem> items{};
};

}  // namespace uikit
