#pragma once

// The kit's own view of an element's private parts (layout, painting, dispatch).

#include "core/extras.hpp"
#include "uikit/cx.hpp"
#include "uikit/element.hpp"

namespace uikit {

struct ElementAccess {
  static detail::LayoutBox& box(Element& e) { return e.box_; }
  static const detail::LayoutBox& box(const Element& e) { return e.box_; }
  static const detail::Extras* extras(const Element& e) { return e.extras_; }
  static Element* last_child(const Element& e) { return e.last_child_; }
  static detail::Extras& make_extras(Element& e) { return e.extras(); }
  static Arena& arena(Element& e) { return *e.arena_; }
  static const detail::FrameId& frame_id(const Element& e) { return e.id_; }
  static Img* first_image(const Cx& cx) { return cx.first_image_; }
  static Img* next_image(const Img& img) { return img.next_made_; }
  // Puts `with` (a fresh element without a parent) where `old` is; old leaves the tree.
  static void replace(Element& old, Element& with) {
    Element* parent = old.parent_;
    with.parent_ = parent;
    with.next_ = old.next_;
    with.box_.ordinal = old.box_.ordinal;
    if (parent && with.box_.pinned) parent->pin();
    if (parent) {
      if (parent->first_child_ == &old) {
        parent->first_child_ = &with;
      } else {
        Element* before = parent->first_child_;
        while (before->next_ != &old) before = before->next_;
        before->next_ = &with;
      }
      if (parent->last_child_ == &old) parent->last_child_ = &with;
    }
    old.parent_ = nullptr;
    old.next_ = nullptr;
  }
};

// An element's identity across frames: the hash of its id path, or of its place under the
// nearest element with an id. Found on first use and kept for the frame.
std::uint64_t element_key(const Element& e);
// Its text properties with what it inherits; found on first use and kept for the frame.
const ResolvedText& resolved_text(const Element& e);

// Asks for an element's memory ahead of its use without reading it (a box's style follows its
// element): the items of a long list are far apart, so fetches that overlap save most of a walk.
inline void prefetch(const Element* e) {
  if (!e) return;
  const char* at = reinterpret_cast<const char*>(e);
  for (std::size_t offset = 0; offset < sizeof(Div); offset += 64) __builtin_prefetch(at + offset);
}

// Reading never copies: the non-const Element::style() gives an element its own style.
inline const Style& style_of(const Element& e) { return e.style(); }

inline detail::LayoutBox& box(Element& e) { return ElementAccess::box(e); }
inline const detail::LayoutBox& box(const Element& e) { return ElementAccess::box(e); }
inline const detail::Extras* extras(const Element& e) { return ElementAccess::extras(e); }

// Children in paint order: for (Element* c = first_child(e); c; c = c->next_sibling()).
inline bool is_out_of_flow(const Element& e) {
  return e.kind() == ElementKind::Anchored || e.kind() == ElementKind::Scrollbar ||
         style_of(e).position == Position::Absolute;
}

}  // namespace uikit
