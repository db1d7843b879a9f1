#pragma once

// The kit's own view of an element's private parts (layout, painting, dispatch).

#include "core/extras.hpp"
#include "uikit/element.hpp"

namespace uikit {

struct ElementAccess {
  static detail::LayoutBox& box(Element& e) { return e.box_; }
  static const detail::LayoutBox& box(const Element& e) { return e.box_; }
  static const detail::Extras* extras(const Element& e) { return e.extras_.get(); }
  static Element* last_child(const Element& e) { return e.last_child_; }
};

inline detail::LayoutBox& box(Element& e) { return ElementAccess::box(e); }
inline const detail::LayoutBox& box(const Element& e) { return ElementAccess::box(e); }
inline const detail::Extras* extras(const Element& e) { return ElementAccess::extras(e); }

// Children in paint order: for (Element* c = first_child(e); c; c = c->next_sibling()).
inline bool is_out_of_flow(const Element& e) {
  return e.kind() == ElementKind::Anchored || e.kind() == ElementKind::Scrollbar ||
         e.style().position == Position::Absolute;
}

}  // namespace uikit
