#include "uikit/element.hpp"

#include "core/extras.hpp"
#include "uikit/cx.hpp"

namespace uikit {

Element::Element(ElementKind kind) : kind_(kind) {}
Element::~Element() = default;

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
  if (!extras_) extras_ = &arena_->make_extras();
  return *extras_;
}

Div& Div::group(std::string name) {
  extras().group = std::move(name);
  return *this;
}

Div& Div::key_context(std::string name) {
  extras().key_context = std::move(name);
  return *this;
}

Div& Div::track_focus(FocusHandle handle) {
  extras().focus = std::move(handle);
  return *this;
}

Div& Div::occlude() {
  extras().occlude = true;
  return *this;
}

Div& Div::track_scroll(ScrollHandle handle) {
  extras().scroll = std::move(handle);
  return *this;
}

Div& Div::hover(Refinement refinement) {
  extras().hover = refinement;
  return *this;
}

Div& Div::active(Refinement refinement) {
  extras().active = refinement;
  return *this;
}

Div& Div::group_hover(std::string group, Refinement refinement) {
  extras().group_hover = std::pair{std::move(group), refinement};
  return *this;
}

Div& Div::on_mouse_down(MouseButton button, MouseDownListener listener) {
  extras().mouse_down.emplace_back(button, std::move(listener));
  return *this;
}

Div& Div::on_mouse_down_out(MouseDownListener listener) {
  extras().mouse_down_out.push_back(std::move(listener));
  return *this;
}

Div& Div::on_click(ClickListener listener) {
  extras().click.push_back(std::move(listener));
  return *this;
}

Div& Div::on_key_down(KeyDownListener listener) {
  extras().key_down.push_back(std::move(listener));
  return *this;
}

Div& Div::add_action_listener(ActionType type, ActionListener listener) {
  extras().actions.emplace_back(type, std::move(listener));
  return *this;
}

Div& Div::add_drag_source(DragSource source) {
  DragFiles files = extras().drag ? std::move(extras().drag->files) : DragFiles{};
  extras().drag = std::move(source);
  if (files) extras().drag->files = std::move(files);
  return *this;
}

Div& Div::drag_out_files(DragFiles files) {
  if (!extras().drag) extras().drag = DragSource{};
  extras().drag->files = std::move(files);
  return *this;
}

Div& Div::add_drop_target(DropTarget target) {
  extras().drops.push_back(std::move(target));
  return *this;
}

Div& Div::add_drag_over(DragType type, Refinement refinement) {
  extras().drag_over = std::pair{type, refinement};
  return *this;
}

}  // namespace uikit
