/*
 * Sizes the children that stand outside the flow and, save for anchored ones, sets their position
 * relative to the parent. The parent's own size must be settled first, since widths, insets and
 * static positions are measured against it. layout_out_of_flow() walks the children and picks a
 * route by kind; an ordinary one goes to layout_absolute(), which settles width, then height, then
 * position, each step needing the one before.
 */
#include <algorithm>

#include "core/layout.hpp"

namespace uikit {

using namespace layout_util;

namespace {

constexpr float scrollbar_width = 8;

// Where an axis puts a box of `outer` size in `space`, by the parent's alignment keyword.
float static_offset(float space, float outer, bool center, bool end) {
  // Negative when the child is larger than the space, so a centred one sticks out equally on both
  // sides.
  if (center) return (space - outer) / 2;
  if (end) return space - outer;
  return 0;
}

}  // namespace

// Absolute children, anchored overlays and the scrollbar, once the element's size is known.
void Layout::layout_out_of_flow(Element& e) {
  for (Element* c = e.first_child(); c; c = c->next_sibling()) {
    if (!is_out_of_flow(*c)) continue;
    switch (c->kind()) {
      case ElementKind::Anchored: {
        // An anchored child gets a size here but no position: its unwrapped content width, cut to
        // the viewport's.
        const float width = std::min(max_content(*c), viewport_.width);
        layout(*c, width, std::nullopt);
        break;
      }
      case ElementKind::Scrollbar: {
        const Style& s = style_of(e);
        const Size size = box(e).size;
        // The bar runs between the parent's borders and lies over its padding.
        const float height = std::max(0.f, size.height - vertical(s.border));
        layout(*c, scrollbar_width, height);
        box(*c).position = {size.width - s.border.right - scrollbar_width, s.border.top};
        break;
      }
      default:
        layout_absolute(e, *c);
        break;
    }
  }
}

// The containing block is the parent's padding box. An axis with no inset takes the place
// the child would have as the parent's only in-flow child (its static position).
void Layout::layout_absolute(Element& parent, Element& child) {
  const Style& ps = style_of(parent);
  const Style& cs = style_of(child);
  const Size parent_size = box(parent).size;
  const Bounds padding_box{{ps.border.left, ps.border.top},
                           {std::max(0.f, parent_size.width - horizontal(ps.border)),
                            std::max(0.f, parent_size.height - vertical(ps.border))}};
  const Edges<std::optional<float>>& inset = cs.inset;

  float width = 0;
  if (auto w = resolve_length(cs.width, padding_box.size.width)) {
    width = *w;
  } else if (cs.aspect_ratio && cs.height.unit == Length::Unit::Px) {
    width = cs.height.value * *cs.aspect_ratio;
  } else {
    // What the insets and margins leave. With both insets the box fills it; otherwise it shrinks
    // to fit. In a 200 px padding box with left 10, 190 is left: content 300 wide unwrapped and 50
    // wrapped gets 190, content 80 wide gets 80.
    const float avail = padding_box.size.width - inset.left.value_or(0) - inset.right.value_or(0) -
                        horizontal(cs.margin);
    if (inset.left && inset.right) {
      width = avail;
    } else {
      width = std::min(max_content(child), std::max(min_content(child), avail));
    }
  }
  width = clamp_width(cs, width);

  std::optional<float> height = definite_height(child, width, padding_box.size.height);
  // Opposite insets stretch the box only where definite_height() found nothing, so an explicit
  // height wins.
  if (!height && inset.top && inset.bottom) {
    height = clamp_height(
        cs, padding_box.size.height - *inset.top - *inset.bottom - vertical(cs.margin));
  }
  const float h = layout(child, width, height);
  const float outer_w = width + horizontal(cs.margin);
  const float outer_h = h + vertical(cs.margin);

  // Static position inside the parent's content box.
  const float content_x = ps.border.left + ps.padding.left;
  const float content_y = ps.border.top + ps.padding.top;
  const float content_w = std::max(0.f, parent_size.width - frame_x(ps));
  const float content_h = std::max(0.f, parent_size.height - frame_y(ps));
  float static_x = content_x + cs.margin.left;
  float static_y = content_y + cs.margin.top;
  if (ps.display == Display::Flex) {
    const Align align = cs.align_self == Align::Auto ? ps.align_items : cs.align_self;
    const bool justify_center = ps.justify == Justify::Center;
    const bool justify_end = ps.justify == Justify::End;
    const bool align_center = align == Align::Center;
    const bool align_end = align == Align::End;
    if (ps.direction == FlexDirection::Row) {
      static_x += static_offset(content_w, outer_w, justify_center, justify_end);
      static_y += static_offset(content_h, outer_h, align_center, align_end);
    } else {
      static_x += static_offset(content_w, outer_w, align_center, align_end);
      static_y += static_offset(content_h, outer_h, justify_center, justify_end);
    }
  }

  // An inset replaces the static position on its axis; left and top win where both sides are
  // given.
  float x = static_x;
  if (inset.left) {
    x = padding_box.left() + *inset.left + cs.margin.left;
  } else if (inset.right) {
    // Measured back from the far edge, which is why the child had to be laid out first.
    x = padding_box.right() - *inset.right - cs.margin.right - width;
  }
  float y = static_y;
  if (inset.top) {
    y = padding_box.top() + *inset.top + cs.margin.top;
  } else if (inset.bottom) {
    y = padding_box.bottom() - *inset.bottom - cs.margin.bottom - h;
  }
  box(child).position = {x, y};
}

}  // namespace uikit
