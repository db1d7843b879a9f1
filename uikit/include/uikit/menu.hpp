#pragma once

// Menus as data: a popup menu's entries dispatch their action through the window (from the
// focus up to the root, then to the application); the application's menus ("Lumora", "Edit",
// "Window") are kept by the platform and not drawn.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "uikit/actions.hpp"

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

struct Menu {
  std::string name{};
  std::vector<MenuItem> items{};
};

}  // namespace uikit
