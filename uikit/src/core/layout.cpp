#include "core/layout.hpp"

#include <algorithm>
#include <functional>

#include "uikit/text_input.hpp"

namespace uikit {

using namespace layout_util;

namespace layout_util {

float clamp_width(const Style& s, float width) {
  if (s.max_width) width = std::min(width, *s.max_width);
  if (s.min_width) width = std::max(width, *s.min_width);
  return std::max(width, 0.f);
}

float clamp_height(const Style& s, float height) {
  if (s.max_height) height = std::min(height, *s.max_height);
  if (s.min_height) height = std::max(height, *s.min_height);
  return std::max(height, 0.f);
}

std::optional<float> definite_height(const Element& e, float width, std::optional<float> base) {
  const Style& s = e.style();
  if (auto h = resolve_length(s.height, base)) return clamp_height(s, *h);
  if (s.aspect_ratio && *s.aspect_ratio > 0) return clamp_height(s, width / *s.aspect_ratio);
  return std::nullopt;
}

}  // namespace layout_util

namespace {

std::uint64_t hash_id(std::uint64_t scope, const ElementId& id) {
  std::uint64_t seed = scope ^ 0x51ed270b27fULL;
  seed ^= std::hash<std::string>{}(id.name) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
  if (id.number) {
    seed ^=
        std::hash<std::uint64_t>{}(*id.number) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
  }
  return seed * 0xff51afd7ed558ccdULL;
}

ResolvedText inherit(const ResolvedText& parent, const TextStyle& own) {
  ResolvedText text = parent;
  if (own.family) text.family = *own.family;
  if (own.size) text.size = *own.size;
  if (own.weight) text.weight = *own.weight;
  if (own.color) text.color = *own.color;
  if (own.line_height) text.line_height = *own.line_height;
  if (own.align) text.align = *own.align;
  return text;
}

// A flex item is laid out at its content height first and then once more at the height the
// line gives it. When that height is the content height and no child sizes itself by a
// percentage of it, the first layout stands.
bool settles_at(const Element& e, const detail::LayoutBox& b, std::optional<float> height) {
  if (b.memo_height || !height || *height != b.memo_result) return false;
  for (const Element* c = e.first_child(); c; c = c->next_sibling()) {
    if (c->style().height.unit == Length::Unit::Percent) return false;
  }
  return true;
}

}  // namespace

void Layout::run(Element& root, Size viewport) {
  viewport_ = viewport;
  scroll_handles.clear();
  static const ResolvedText defaults;
  resolve(root, &defaults, 0, 1);
  const Style& s = root.style();
  const float width =
      clamp_width(s, resolve_length(s.width, viewport.width).value_or(viewport.width));
  layout(root, width, definite_height(root, width, viewport.height));
  place(root, Point{}, Bounds{{0, 0}, viewport});
}

// Text styles and identity keys, top-down, before any size is asked for.
void Layout::resolve(Element& e, const ResolvedText* inherited, std::uint64_t scope,
                     std::uint64_t index_key) {
  detail::LayoutBox& b = box(e);
  const TextStyle& own = e.style().text;
  const bool sets_text =
      own.family || own.size || own.weight || own.color || own.line_height || own.align;
  b.text = sets_text ? &arena_.make_plain(inherit(*inherited, own)) : inherited;
  if (e.element_id()) {
    scope = hash_id(scope, *e.element_id());
    b.key = scope;
  } else {
    b.key = index_key;
  }
  std::uint64_t index = 0;
  for (Element* c = e.first_child(); c; c = c->next_sibling()) {
    ++index;
    resolve(*c, b.text, scope, (b.key + index) * 0x9e3779b97f4a7c15ULL ^ (index << 17));
  }
}

float Layout::layout(Element& e, float width, std::optional<float> height) {
  detail::LayoutBox& b = box(e);
  if (b.memo_width == width && (b.memo_height == height || settles_at(e, b, height))) {
    b.size = {width, b.memo_result};
    return b.memo_result;
  }
  const Style& s = e.style();
  const float content_width = std::max(0.f, width - frame_x(s));
  std::optional<float> content_h;
  if (height) content_h = std::max(0.f, *height - frame_y(s));
  const float content = content_height(e, content_width, content_h);
  const float result = height ? *height : clamp_height(s, content + frame_y(s));
  b.size = {width, result};
  b.content_height = content;
  layout_out_of_flow(e);
  b.memo_width = width;
  b.memo_height = height;
  b.memo_result = result;
  return result;
}

float Layout::content_height(Element& e, float content_width, std::optional<float> content_h) {
  const detail::LayoutBox& b = box(e);
  switch (e.kind()) {
    case ElementKind::Text:
      return shaper_.shape(static_cast<const Text&>(e).content(), *b.text, content_width).height;
    case ElementKind::Input:
      return b.text->line_height.resolve(b.text->size);
    case ElementKind::Svg:
    case ElementKind::Img:
    case ElementKind::Scrollbar:
    case ElementKind::Empty:
      return 0;
    case ElementKind::Div:
    case ElementKind::Anchored:
    case ElementKind::Deferred:
      if (e.style().display == Display::Flex) return layout_flex(e, content_width, content_h);
      return layout_block(e, content_width, content_h);
  }
  return 0;
}

// Children stacked top to bottom, each as wide as the content box less its margins.
float Layout::layout_block(Element& e, float content_width, std::optional<float> content_h) {
  const Style& s = e.style();
  const float x0 = s.border.left + s.padding.left;
  const float y0 = s.border.top + s.padding.top;
  float y = 0;
  for (Element* c = e.first_child(); c; c = c->next_sibling()) {
    if (is_out_of_flow(*c)) continue;
    const Style& cs = c->style();
    float width = 0;
    if (auto w = resolve_length(cs.width, content_width)) {
      width = *w;
    } else if (cs.aspect_ratio && cs.height.unit == Length::Unit::Px) {
      width = cs.height.value * *cs.aspect_ratio;
    } else {
      width = content_width - horizontal(cs.margin);
    }
    width = clamp_width(cs, width);
    const float height = layout(*c, width, definite_height(*c, width, content_h));
    box(*c).position = {x0 + cs.margin.left, y0 + y + cs.margin.top};
    y += cs.margin.top + height + cs.margin.bottom;
  }
  return y;
}

float Layout::min_content(Element& e) { return intrinsic(e, false, false); }
float Layout::max_content(Element& e) { return intrinsic(e, true, false); }
float Layout::content_min_width(Element& e) { return intrinsic(e, false, true); }

// Widths from the content: the widest unwrapped line (max) or the widest word (min). An
// element with its own width contributes that, unless only its content is asked for.
float Layout::intrinsic(Element& e, bool max, bool content_only) {
  detail::LayoutBox& b = box(e);
  std::optional<float> scratch;
  std::optional<float>& memo = content_only ? scratch : max ? b.max_content : b.min_content;
  if (memo) return *memo;
  const Style& s = e.style();
  float content = 0;
  if (!content_only && s.width.unit == Length::Unit::Px) {
    memo = clamp_width(s, s.width.value);
    return *memo;
  }
  if (!content_only && s.aspect_ratio && s.height.unit == Length::Unit::Px) {
    memo = clamp_width(s, s.height.value * *s.aspect_ratio);
    return *memo;
  }
  switch (e.kind()) {
    case ElementKind::Text:
      content =
          shaper_.shape(static_cast<const Text&>(e).content(), *b.text, max ? no_wrap : 0).width;
      break;
    case ElementKind::Input:
    case ElementKind::Svg:
    case ElementKind::Img:
    case ElementKind::Scrollbar:
    case ElementKind::Empty:
      break;
    case ElementKind::Div:
    case ElementKind::Anchored:
    case ElementKind::Deferred: {
      const bool row = s.display == Display::Flex && s.direction == FlexDirection::Row;
      const bool sum = row && (max || !s.wrap);
      int count = 0;
      for (Element* c = e.first_child(); c; c = c->next_sibling()) {
        if (is_out_of_flow(*c)) continue;
        const Style& cs = c->style();
        // A chip that never shrinks keeps its full width even in the narrowest layout.
        const bool full = max || (row && cs.shrink == 0);
        float contribution = intrinsic(*c, full, false);
        if (!max && row && (cs.min_width || cs.overflow_x != Overflow::Visible)) {
          contribution = std::min(contribution, cs.min_width.value_or(0.f));
        }
        contribution += horizontal(cs.margin);
        content = sum ? content + contribution : std::max(content, contribution);
        ++count;
      }
      if (sum && count > 1) content += s.gap * static_cast<float>(count - 1);
      break;
    }
  }
  const float width = content + frame_x(s);
  if (content_only) return width;
  memo = clamp_width(s, width);
  return *memo;
}

}  // namespace uikit
