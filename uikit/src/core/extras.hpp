#pragma once

// What only some elements carry: identity helpers for interaction, refinements, listeners.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "uikit/element.hpp"

namespace uikit::detail {

struct Extras {
  std::optional<std::string> group;
  std::optional<std::string> key_context;
  std::optional<FocusHandle> focus;
  bool occlude = false;
  std::optional<ScrollHandle> scroll;

  std::optional<Refinement> hover;
  std::optional<Refinement> active;
  std::optional<std::pair<std::string, Refinement>> group_hover;

  std::vector<std::pair<MouseButton, MouseDownListener>> mouse_down;
  std::vector<MouseDownListener> mouse_down_out;
  std::vector<ClickListener> click;
  std::vector<KeyDownListener> key_down;
  std::vector<std::pair<ActionType, ActionListener>> actions;

  std::optional<DragSource> drag;
  std::vector<DropTarget> drops;
  std::optional<std::pair<DragType, Refinement>> drag_over;
};

}  // namespace uikit::detail
