/*
 * Fills in the elements of a frame and works out what they take from their ancestors. Setters put
 * names, styles, handles and listeners in the arena and keep pointers to them, so the caller's
 * arguments may go once the call returns. Less common attributes sit in an Extras block, made on
 * first use. Keys and resolved text run the other way: they are computed on demand by walking up
 * the parents, then cached in the layout box, so ids, text styles and the parent link must be set
 * before either is first asked for.
 */
#include "uikit/element.hpp"

#include "core/access.hpp"
#include "core/extras.hpp"
#include "uikit/cx.hpp"

namespace uikit {

// Joins the runs into one string, with a span for each non-empty styled run. The first pass only
// counts, so both arrays are allocated once. Plain "ab" then bold "cd" gives "abcd" and one span
// with from 2, length 2.
Text& Cx::text_runs(std::initializer_list<TextRun> runs) {
  std::size_t length = 0;
  std::size_t styled = 0;
  for (const TextRun& run : runs) {
    length += run.text.size();
    if (run.weight != 0 || run.color) ++styled;
  }
  char* content = length > 0 ? arena_.make_array<char>(length) : nullptr;
  TextSpan* spans = styled > 0 ? arena_.make_array<TextSpan>(styled) : nullptr;
  std::size_t at = 0;
  std::size_t span = 0;
  for (const TextRun& run : runs) {
    // Skipped before memcpy: with no text at all `content` is null.
    if (run.text.empty()) continue;
    std::memcpy(content + at, run.text.data(), run.text.size());
    if (run.weight != 0 || run.color) {
      spans[span++] = TextSpan{.from = static_cast<std::uint32_t>(at),
                               .length = static_cast<std::uint32_t>(run.text.size()),
                               .weight = run.weight,
                               .color = run.color};
    }
    at += run.text.size();
  }
  // The count is `span`, not `styled`: an empty styled run was counted above but wrote no span.
  return arena_.make<Text>(std::string_view(content, length),
                           std::span<const TextSpan>(spans, span));
}

void Element::append_child(Element& child) {
  child.parent_ = this;
  // Ordinals start at 1 and grow by one; element_key tells siblings without an id apart by them.
  child.box_.ordinal = last_child_ ? last_child_->box_.ordinal + 1 : 1;
  // A child pinned before it had a parent could not mark its ancestors, so the mark is carried up
  // now.
  if (child.box_.pinned) pin();
  if (last_child_) {
    last_child_->next_ = &child;
  } else {
    first_child_ = &child;
  }
  last_child_ = &child;
}

namespace {

// Hashes the name with FNV-1a, then mixes in the scope, so one id under two differently keyed
// ancestors gives two keys. The number is mixed in only when present: "row" and "row" with number
// 0 differ.
std::uint64_t hash_id(std::uint64_t scope, const detail::FrameId& id) {
  std::uint64_t name = 0xcbf29ce484222325ULL;
  for (const char c : id.name) {
    name ^= static_cast<unsigned char>(c);
    name *= 0x100000001b3ULL;
  }
  std::uint64_t seed = scope ^ 0x51ed270b27fULL;
  seed ^= name + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
  if (id.has_number) {
    seed ^= (id.number * 0x9e3779b97f4a7c15ULL) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
  }
  return seed * 0xff51afd7ed558ccdULL;
}

// The key of the nearest element with an id, from `e` up; 0 above the root.
std::uint64_t scope_of(const Element* e) {
  while (e && !ElementAccess::frame_id(*e).set) e = e->parent();
  return e ? element_key(*e) : 0;
}

// Fields the element leaves unset keep the parent's value.
ResolvedText inherit(const ResolvedText& parent, const TextStyle& own) {
  ResolvedText text = parent;
  if (own.family) text.family = *own.family;
  if (own.size) text.size = *own.size;
  if (own.weight) text.weight = *own.weight;
  if (own.color) text.color = *own.color;
  if (own.line_height) text.line_height = *own.line_height;
  if (own.align) text.align = *own.align;
  if (own.overflow) text.overflow = *own.overflow;
  return text;
}

}  // namespace

// An element with an id is keyed by it and the nearest ancestor with an id, so unnamed wrappers in
// between do not change its key. One without is keyed by its parent's key and its place among its
// siblings, so inserting a sibling before it changes the key.
std::uint64_t element_key(const Element& e) {
  auto& b = const_cast<detail::LayoutBox&>(box(e));
  if (b.keyed) return b.key;
  const detail::FrameId& id = ElementAccess::frame_id(e);
  if (id.set) {
    b.key = hash_id(scope_of(e.parent()), id);
  } else if (!e.parent()) {
    b.key = 1;
  } else {
    const std::uint64_t index = b.ordinal;
    b.key = (element_key(*e.parent()) + index) * 0x9e3779b97f4a7c15ULL ^ (index << 17);
  }
  b.keyed = true;
  return b.key;
}

// Resolves the parents first, and caches at each level. An element that sets no text style shares
// its parent's result by pointer; only one that does allocates a new one.
const ResolvedText& resolved_text(const Element& e) {
  auto& b = const_cast<detail::LayoutBox&>(box(e));
  if (b.text) return *b.text;
  static const ResolvedText defaults;
  const ResolvedText& inherited = e.parent() ? resolved_text(*e.parent()) : defaults;
  const detail::Extras* x = extras(e);
  b.text =
      x && x->sets_text
          ? &ElementAccess::arena(const_cast<Element&>(e)).make_plain(inherit(inherited, *x->text))
          : &inherited;
  return *b.text;
}

// The placeholder shared by elements without a style of their own; writing to it would restyle
// them all.
Style detail::unstyled;

// Swaps the shared placeholder for the element's own Style on first access, so ask only when about
// to write.
Style& Element::style() {
  if (style_ == &detail::unstyled) style_ = &arena_->make_plain(Style{});
  return *style_;
}

void Element::pin() {
  // Ancestors of a pinned element are pinned already.
  for (Element* at = this; at && !at->box_.pinned; at = at->parent_) at->box_.pinned = true;
}

detail::Extras& Element::extras() {
  if (!extras_) extras_ = &arena_->keep<detail::Extras>();
  return *extras_;
}

// Marks the text as set even if the caller then changes nothing; resolved_text looks at that flag
// before it reads the style.
TextStyle& Element::text_style() {
  detail::Extras& x = extras();
  if (!x.text) x.text = &arena_->keep<TextStyle>();
  x.sets_text = true;
  return *x.text;
}

void Element::set_id(const ElementId& id) {
  // A missing number is stored as 0, and the flag after it keeps that apart from a real 0.
  id_ = detail::FrameId{arena_->copy(id.name), id.number.value_or(0), id.number.has_value(), true};
}

// Replaces earlier shadows; an empty span clears them.
void detail::set_shadows(Element& e, Arena& arena, std::span<const BoxShadow> shadows) {
  BoxShadow* copy = shadows.empty() ? nullptr : arena.make_array<BoxShadow>(shadows.size());
  std::copy(shadows.begin(), shadows.end(), copy);
  ElementAccess::make_extras(e).shadows = std::span<const BoxShadow>(copy, shadows.size());
}

Div& Div::group(std::string_view name) {
  extras().group = arena_->copy(name);
  return *this;
}

Div& Div::key_context(std::string_view name) {
  extras().key_context = arena_->copy(name);
  return *this;
}

Div& Div::track_focus(const FocusHandle& handle) {
  // The arena's own copy of the handle, since Extras holds only a pointer.
  extras().focus = &arena_->keep<FocusHandle>(handle);
  return *this;
}

Div& Div::occlude(Occlusion what) {
  extras().occlude = what;
  return *this;
}

Div& Div::track_scroll(const ScrollHandle& handle) {
  extras().scroll = &arena_->keep<ScrollHandle>(handle);
  // Marks the ancestors too, or, if not attached yet, leaves that to append_child.
  pin();
  return *this;
}

Div& Div::hover(Refinement refinement) {
  extras().hover = &arena_->make_plain(refinement);
  return *this;
}

Div& Div::active(Refinement refinement) {
  extras().active = &arena_->make_plain(refinement);
  return *this;
}

Div& Div::group_hover(std::string_view group, Refinement refinement) {
  extras().group_hover = &arena_->make_plain(std::pair{arena_->copy(group), refinement});
  return *this;
}

namespace {
// A button's tag is the address of its slot, so tags are compared as pointers and the bytes are
// never read. The button's value must be 0 to 2.
const void* button_tag(MouseButton button) {
  static const char tags[3] = {};
  return &tags[static_cast<int>(button)];
}
}  // namespace

const void* detail::mouse_button_tag(MouseButton button) { return button_tag(button); }

// Adds to the listeners already there, in call order, rather than replacing them.
Div& Div::add_mouse_down(MouseButton button, detail::MouseDownFn listener) {
  extras().mouse_down.add(*arena_, button_tag(button), listener);
  return *this;
}

Div& Div::add_mouse_down_out(detail::MouseDownFn listener) {
  extras().mouse_down_out.add(*arena_, nullptr, listener);
  return *this;
}

Div& Div::add_click(detail::ClickFn listener) {
  extras().click.add(*arena_, nullptr, listener);
  return *this;
}

Div& Div::add_key_down(detail::KeyDownFn listener) {
  extras().key_down.add(*arena_, nullptr, listener);
  return *this;
}

Div& Div::add_action_listener(ActionType type, detail::ActionFn listener) {
  extras().actions.add(*arena_, type, listener);
  return *this;
}

// This, add_drag_files and add_drag_started fill one shared record, made by whichever comes first,
// so they may be called in any order.
Div& Div::add_drag_source(DragType type, std::shared_ptr<const void> payload,
                          detail::PreviewFn preview) {
  detail::Extras& x = extras();
  if (!x.drag) x.drag = &arena_->keep<detail::FrameDragSource>();
  x.drag->type = type;
  x.drag->payload = &arena_->keep<std::shared_ptr<const void>>(std::move(payload));
  x.drag->preview = preview;
  return *this;
}

Div& Div::add_drag_files(detail::FilesFn files) {
  detail::Extras& x = extras();
  if (!x.drag) x.drag = &arena_->keep<detail::FrameDragSource>();
  x.drag->files = files;
  return *this;
}

Div& Div::add_height_for_width(detail::HeightFn height) {
  extras().height_for_width = height;
  return *this;
}

Div& Div::add_drag_started(detail::StartedFn started) {
  detail::Extras& x = extras();
  if (!x.drag) x.drag = &arena_->keep<detail::FrameDragSource>();
  x.drag->started = started;
  return *this;
}

// Targets add up, so one element can accept several types.
Div& Div::add_drop_target(DragType type, detail::DropFn drop) {
  extras().drops.add(*arena_, type, drop);
  return *this;
}

// Holds a single pair: a second call replaces the first, even for another type.
Div& Div::add_drag_over(DragType type, Refinement refinement) {
  extras().drag_over = &arena_->make_plain(std::pair{type, refinement});
  return *this;
}

}  // namespace uikit
