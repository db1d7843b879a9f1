#pragma once

// Hover, press and group-hover state of a window, and how it refines an element's style.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/access.hpp"

namespace uikit {

struct Interaction {
  std::vector<std::uint64_t> hovered;       // keys of the elements under the pointer
  std::vector<std::string> hovered_groups;  // groups of those elements
  std::vector<std::uint64_t> active;        // keys of the elements being pressed
  std::optional<std::uint64_t> drag_over;   // the drop target under a drag of its type

  // The key is found only when something is hovered or pressed at all.
  bool is_hovered(const Element& e) const {
    return !hovered.empty() && contains(hovered, element_key(e));
  }
  bool is_active(const Element& e) const {
    return !active.empty() && contains(active, element_key(e));
  }
  bool group_hovered(std::string_view group) const {
    return std::find(hovered_groups.begin(), hovered_groups.end(), group) != hovered_groups.end();
  }

  template <typename T>
  static bool contains(const std::vector<T>& list, const T& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
  }
};

// The refinements in force on an element, weakest first: group hover, hover, active.
template <typename F>
void for_each_refinement(const Element& e, const Interaction& state, F&& apply) {
  const detail::Extras* x = extras(e);
  if (!x) return;
  if (x->group_hover && state.group_hovered(x->group_hover->first)) apply(x->group_hover->second);
  if (x->hover && state.is_hovered(e)) apply(*x->hover);
  if (x->active && state.is_active(e)) apply(*x->active);
  if (x->drag_over && state.drag_over && *state.drag_over == element_key(e))
    apply(x->drag_over->second);
}

// The box properties a refinement changes; the text colour is text_color()'s.
inline void refine(Style& style, const Refinement& r) {
  if (r.background) style.background = r.background;
  if (r.border_color) style.border_color = *r.border_color;
  if (r.opacity) style.opacity = *r.opacity;
}

// The text colour an element draws with: the nearest of its own or an ancestor's colour,
// set or refined.
inline Rgba text_color(const Element& e, const Interaction& state) {
  for (const Element* at = &e; at; at = at->parent()) {
    std::optional<Rgba> refined;
    for_each_refinement(*at, state, [&](const Refinement& r) {
      if (r.text_color) refined = r.text_color;
    });
    if (refined) return *refined;
    if (const detail::Extras* x = extras(*at); x && x->text && x->text->color) {
      return *x->text->color;
    }
  }
  return ResolvedText{}.color;
}

}  // namespace uikit
