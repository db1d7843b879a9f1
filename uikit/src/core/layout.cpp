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

std::optional<float> height_for_width(const Element& e, float width) {
  const detail::Extras* x = extras(e);
  if (!x || !x->height_for_width) return std::nullopt;
  return clamp_height(style_of(e), x->height_for_width(width));
}

std::optional<float> definite_height(const Element& e, float width, std::optional<float> base) {
  const Style& s = style_of(e);
  if (auto h = resolve_length(s.height, base)) return clamp_height(s, *h);
  if (auto h = height_for_width(e, width)) return h;
  if (s.aspect_ratio && *s.aspect_ratio > 0) return clamp_height(s, width / *s.aspect_ratio);
  return std::nullopt;
}

}  // namespace layout_util

void Layout::run(Element& root, Size viewport) {
  viewport_ = viewport;
  out_.scroll_handles->clear();
  out_.inputs->clear();
  if (out_.memos->size() < arena_.size()) out_.memos->resize(arena_.size());
  collect_inputs(root);
  const Style& s = style_of(root);
  const float width =
      clamp_width(s, resolve_length(s.width, viewport.width).value_or(viewport.width));
  layout(root, width, definite_height(root, width, viewport.height));

  out_.hitboxes->clear();
  out_.deferred->clear();
  defer_ = true;
  place(root, Point{}, Bounds{{0, 0}, viewport});
  std::stable_sort(out_.deferred->begin(), out_.deferred->end(),
                   [](const Element* a, const Element* b) {
                     return static_cast<const Deferred*>(a)->priority() <
                            static_cast<const Deferred*>(b)->priority();
                   });
  defer_ = false;
  // Placing one may not add another: deferred elements inside it are placed in line.
  for (const Element* d : *out_.deferred) place_children(const_cast<Element&>(*d));
}

// A grid's items are far apart in memory: what laying one out reads is asked for early, so
// that the fetches overlap instead of waiting one after another.
void Layout::prefetch_for_layout(const Element& e) const {
  prefetch(&e);
  __builtin_prefetch(&(*out_.memos)[box(e).index]);
  prefetch(e.first_child());
}

// Inputs are pinned, so only pinned subtrees are visited for them.
void Layout::collect_inputs(Element& e) {
  if (!box(e).pinned) return;
  if (e.kind() == ElementKind::Input) out_.inputs->push_back(&e);
  for (Element* c = e.first_child(); c; c = c->next_sibling()) collect_inputs(*c);
}

// A flex item is laid out at its content height first and then once more at the height the
// line gives it. When that height is the content height and no child sizes itself by a
// percentage of it, the first layout stands.
bool Layout::settles_at(const Element& e, const LayoutMemo& m, std::optional<float> height) const {
  if (m.height || !height || *height != m.result) return false;
  for (const Element* c = e.first_child(); c; c = c->next_sibling()) {
    if (style_of(*c).height.unit == Length::Unit::Percent) return false;
  }
  return true;
}

// A container given its height keeps that size whatever its children do, so their layout can
// wait until the box is placed: most cards of a long grid are never seen. Subtrees that must
// always be placed, and scroll areas (their extent), are laid out at once.
bool Layout::defers(const Element& e) const {
  return e.kind() == ElementKind::Div && e.first_child() && !box(e).pinned &&
         style_of(e).overflow_y != Overflow::Scroll;
}

TextShaper::Run& Layout::run(Element& text) {
  detail::LayoutBox& b = box(text);
  if (!b.shaped) {
    const auto& shown = static_cast<const Text&>(text);
    b.shaped = &shaper_.find(shown.content(), resolved_text(text), shown.spans());
  }
  return *static_cast<TextShaper::Run*>(b.shaped);
}

float Layout::layout(Element& e, float width, std::optional<float> height) {
  detail::LayoutBox& b = box(e);
  LayoutMemo& m = memo(e);
  if (m.width == width && (m.height == height || settles_at(e, m, height))) {
    const float result = height && !m.height ? *height : m.result;
    b.size = {width, result};
    return result;
  }
  if (height && defers(e)) {
    b.size = {width, *height};
    m.width = width;
    m.height = height;
    m.result = *height;
    m.pending = true;
    return *height;
  }
  const Style& s = style_of(e);
  const float content_width = std::max(0.f, width - frame_x(s));
  std::optional<float> content_h;
  if (height) content_h = std::max(0.f, *height - frame_y(s));
  bool out_of_flow = false;
  const float content = content_height(e, content_width, content_h, out_of_flow);
  const float result = height ? *height : clamp_height(s, content + frame_y(s));
  b.size = {width, result};
  b.content_height = content;
  if (out_of_flow) layout_out_of_flow(e);
  m.width = width;  // the side array does not move during the layout
  m.height = height;
  m.result = result;
  m.pending = false;
  return result;
}

void Layout::finish(Element& e) {
  LayoutMemo& m = memo(e);
  if (!m.pending) return;
  m.pending = false;
  const Style& s = style_of(e);
  const float content_width = std::max(0.f, m.width - frame_x(s));
  const float content_h = std::max(0.f, *m.height - frame_y(s));
  bool out_of_flow = false;
  box(e).content_height = content_height(e, content_width, content_h, out_of_flow);
  if (out_of_flow) layout_out_of_flow(e);
}

float Layout::content_height(Element& e, float content_width, std::optional<float> content_h,
                             bool& out_of_flow) {
  switch (e.kind()) {
    case ElementKind::Text:
      return shaper_.shape(run(e), content_width).height;
    case ElementKind::Input: {
      const ResolvedText& text = resolved_text(e);
      return text.line_height.resolve(text.size);
    }
    case ElementKind::Svg:
    case ElementKind::Img:
    case ElementKind::Scrollbar:
    case ElementKind::Empty:
      return 0;
    case ElementKind::Div:
    case ElementKind::Anchored:
    case ElementKind::Deferred:
      if (style_of(e).display == Display::Flex) {
        return layout_flex(e, content_width, content_h, out_of_flow);
      }
      return layout_block(e, content_width, content_h, out_of_flow);
  }
  return 0;
}

// Children stacked top to bottom, each as wide as the content box less its margins.
float Layout::layout_block(Element& e, float content_width, std::optional<float> content_h,
                           bool& out_of_flow) {
  const Style& s = style_of(e);
  const float x0 = s.border.left + s.padding.left;
  const float y0 = s.border.top + s.padding.top;
  float y = 0;
  for (Element* c = e.first_child(); c; c = c->next_sibling()) {
    if (is_out_of_flow(*c)) {
      out_of_flow = true;
      continue;
    }
    const Style& cs = style_of(*c);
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
  LayoutMemo& m = this->memo(e);
  std::optional<float> scratch;
  std::optional<float>& memo = content_only ? scratch : max ? m.max_content : m.min_content;
  if (memo) return *memo;
  const Style& s = style_of(e);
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
      content = shaper_.shape(run(e), max ? no_wrap : 0).width;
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
        const Style& cs = style_of(*c);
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
