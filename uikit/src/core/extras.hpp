#pragma once

// What only some elements carry: identity helpers for interaction, refinements, listeners.

#include <memory_resource>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "uikit/element.hpp"

namespace uikit::detail {

// The lists live in the frame's arena, so that building listeners costs no heap allocation.
struct Extras {
  explicit Extras(std::pmr::memory_resource* memory)
      : mouse_down(memory),
        mouse_down_out(memory),
        click(memory),
        key_down(memory),
        actions(memory),
        drops(memory) {}

  std::optional<std::string> group;
  std::optional<std::string> key_context;
  std::optional<FocusHandle> focus;
  bool occlude = false;
  std::optional<ScrollHandle> scroll;

  std::optional<Refinement> hover;
  std::optional<Refinement> active;
  std::optional<std::pair<std::string, Refinement>> group_hover;

  std::pmr::vector<std::pair<MouseButton, MouseDownListener>> mouse_down;
  std::pmr::vector<MouseDownListener> mouse_down_out;
  std::pmr::vector<ClickListener> click;
  std::pmr::vector<KeyDownListener> key_down;
  std::pmr::vector<std::pair<ActionType, ActionListener>> actions;

  std::optional<DragSource> drag;
  std::pmr::vector<DropTarget> drops;
  std::optional<std::pair<DragType, Refinement>> drag_over;
};

}  // namespace uikit::detail
