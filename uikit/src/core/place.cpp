#include <algorithm>

#include "core/layout.hpp"
#include "core/scroll_access.hpp"

namespace uikit {

using namespace layout_util;

namespace {

Bounds padding_box(const Bounds& border_box, const Style& s) {
  return Bounds{{border_box.left() + s.border.left, border_box.top() + s.border.top},
                {std::max(0.f, border_box.size.width - horizontal(s.border)),
                 std::max(0.f, border_box.size.height - vertical(s.border))}};
}

bool has_hitbox(const Element& e) {
  switch (e.kind()) {
    case ElementKind::Div:
    case ElementKind::Svg:
    case ElementKind::Img:
    case ElementKind::Input:
    case ElementKind::Scrollbar:
      return true;
    case ElementKind::Text:
    case ElementKind::Anchored:
    case ElementKind::Deferred:
    case ElementKind::Empty:
      return false;
  }
  return false;
}

bool clips(const Style& s) {
  return s.overflow_x != Overflow::Visible || s.overflow_y != Overflow::Visible;
}

}  // namespace

Bounds Layout::child_clip(const Element& e) {
  const detail::LayoutBox& b = box(e);
  const Style& s = style_of(e);
  return clips(s) ? intersect(b.clip, padding_box(b.bounds, s)) : b.clip;
}

// Window coordinates, top-down, with the hitboxes in paint order. A scroll area moves its
// in-flow and absolute children by its offset; its scrollbar stays in the viewport. Overflow
// clips to the padding box.
void Layout::place(Element& e, Point parent_origin, Bounds clip) {
  detail::LayoutBox& b = box(e);
  b.bounds = Bounds{{parent_origin.x + b.position.x, parent_origin.y + b.position.y}, b.size};
  b.clip = clip;
  b.placed = true;
  if (has_hitbox(e)) {
    const Bounds visible = intersect(b.bounds, clip);
    if (visible.size.width > 0 && visible.size.height > 0) {
      const detail::Extras* x = extras(e);
      out_.hitboxes->push_back(Hitbox{&e, visible, x ? x->occlude : Occlusion::None});
    }
  }
  if (defer_ && e.kind() == ElementKind::Deferred) {
    out_.deferred->push_back(&e);
    return;
  }
  place_children(e);
}

void Layout::place_children(Element& e) {
  detail::LayoutBox& b = box(e);
  const Style& s = style_of(e);
  const Bounds inner_clip = child_clip(e);

  float scroll_y = 0;
  if (s.overflow_y == Overflow::Scroll) {
    const float viewport = std::max(0.f, b.size.height - vertical(s.border));
    const float extent = s.padding.top + b.content_height + s.padding.bottom;
    const float max = std::max(0.f, extent - viewport);
    if (const detail::Extras* x = extras(e); x && x->scroll) {
      auto& state = ScrollAccess::state(*x->scroll);
      state.bounds = b.bounds;
      state.max_offset = Size{0, max};
      state.offset.x = 0;
      state.offset.y = std::clamp(state.offset.y, -max, 0.f);
      state.window = &window_;
      out_.scroll_handles->push_back(*x->scroll);
      scroll_y = state.offset.y;
    } else if (out_.free_offsets) {
      auto it = out_.free_offsets->find(element_key(e));
      if (it != out_.free_offsets->end()) {
        it->second = std::clamp(it->second, -max, 0.f);
        scroll_y = it->second;
      }
    }
  }
  b.scroll_y = scroll_y;
  // Nothing beneath can be seen or hit: most cards of a long grid. Overlays, inputs and
  // scroll areas below are placed all the same.
  if (!b.pinned && (inner_clip.size.width <= 0 || inner_clip.size.height <= 0)) return;
  finish(e);

  const Point origin = b.bounds.origin;
  for (Element* c = e.first_child(); c; c = c->next_sibling()) {
    // The next sibling is fetched while this one is placed: a grid's cards are far apart.
    prefetch(c->next_sibling());
    switch (c->kind()) {
      case ElementKind::Anchored:
        place_anchored(*c, Bounds{{0, 0}, viewport_});
        break;
      case ElementKind::Scrollbar:
        place(*c, origin, inner_clip);
        break;
      case ElementKind::Deferred:  // drawn after everything, above every clip
        place(*c, Point{origin.x, origin.y + scroll_y}, Bounds{{0, 0}, viewport_});
        break;
      default:
        place(*c, Point{origin.x, origin.y + scroll_y}, inner_clip);
        break;
    }
  }
}

// At the host's top-left corner plus the offset; the host is the nearest ancestor that is not
// a deferred wrapper. Anchored elements leave every ancestor's clip behind.
void Layout::place_anchored(Element& anchored, Bounds window) {
  const auto& a = static_cast<const Anchored&>(anchored);
  const Element* host = anchored.parent();
  while (host && host->kind() == ElementKind::Deferred) host = host->parent();
  const Point host_origin = host ? box(*host).bounds.origin : Point{};
  const Point point{host_origin.x + a.anchor_offset().x, host_origin.y + a.anchor_offset().y};
  const Size size = box(anchored).size;

  bool right =
      a.anchor_corner() == AnchorCorner::TopRight || a.anchor_corner() == AnchorCorner::BottomRight;
  bool bottom = a.anchor_corner() == AnchorCorner::BottomLeft ||
                a.anchor_corner() == AnchorCorner::BottomRight;
  auto left_at = [&](bool from_right) { return from_right ? point.x - size.width : point.x; };
  auto top_at = [&](bool from_bottom) { return from_bottom ? point.y - size.height : point.y; };
  auto fits_x = [&](float left) {
    return left >= window.left() && left + size.width <= window.right();
  };
  auto fits_y = [&](float top) {
    return top >= window.top() && top + size.height <= window.bottom();
  };
  if (a.switches_anchor()) {
    if (!fits_x(left_at(right)) && fits_x(left_at(!right))) right = !right;
    if (!fits_y(top_at(bottom)) && fits_y(top_at(!bottom))) bottom = !bottom;
  }
  box(anchored).position = Point{left_at(right), top_at(bottom)};
  place(anchored, Point{}, window);
}

}  // namespace uikit
