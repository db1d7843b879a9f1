#include "uikit/element.hpp"

#include "core/access.hpp"
#include "core/extras.hpp"
#include "uikit/cx.hpp"

namespace uikit {

void Element::append_child(Element& child) {
  child.parent_ = this;
  if (last_child_) {
    last_child_->next_ = &child;
  } else {
    first_child_ = &child;
  }
  last_child_ = &child;
}

detail::Extras& Element::extras() {
  if (!extras_) extras_ = &arena_->keep<detail::Extras>();
  return *extras_;
}

TextStyle& Element::text_style() {
  detail::Extras& x = extras();
  if (!x.text) x.text = &arena_->keep<TextStyle>();
  x.sets_text = true;
  return *x.text;
}

void Element::set_id(const ElementId& id) {
  id_ = detail::FrameId{arena_->copy(id.name), id.number.value_or(0), id.number.has_value(), true};
}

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
  extras().focus = &arena_->keep<FocusHandle>(handle);
  return *this;
}

Div& Div::occlude() {
  extras().occlude = true;
  return *this;
}

Div& Div::track_scroll(const ScrollHandle& handle) {
  extras().scroll = &arena_->keep<ScrollHandle>(handle);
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
const void* button_tag(MouseButton button) {
  static const char tags[3] = {};
  return &tags[static_cast<int>(button)];
}
}  // namespace

const void* detail::mouse_button_tag(MouseButton button) { return button_tag(button); }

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

Div& Div::add_drop_target(DragType type, detail::DropFn drop) {
  extras().drops.add(*arena_, type, drop);
  return *this;
}

Div& Div::add_drag_over(DragType type, Refinement refinement) {
  extras().drag_over = &arena_->make_plain(std::pair{type, refinement});
  return *this;
}

}  // namespace uikit
