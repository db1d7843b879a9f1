// Hit testing and the dispatch of mouse, wheel, key and action events.
//
// Mouse events are spatial: the elements under the pointer, front to back, in paint order
// (deferred elements last), stopping beneath the first element that takes the mouse.

#include <algorithm>

#include "core/access.hpp"
#include "core/drag_state.hpp"
#include "core/input_hosting.hpp"
#include "core/scroll_access.hpp"
#include "core/window_impl.hpp"
#include "core/window_services.hpp"
#include "uikit/app.hpp"

namespace uikit {

namespace {

constexpr float wheel_pixels_per_notch = 60;

const Element* focused_element(const Element* root, const char* token) {
  if (!root || !token) return nullptr;
  std::vector<const Element*> stack{root};
  while (!stack.empty()) {
    const Element* e = stack.back();
    stack.pop_back();
    const detail::Extras* x = extras(*e);
    if (x && x->focus && WindowAccessFocus::token(*x->focus) == token) return e;
    for (const Element* c = e->first_child(); c; c = c->next_sibling()) stack.push_back(c);
  }
  return nullptr;
}

// Keeps the tree alive while listeners run: a notify inside one only marks the window dirty.
class Dispatching {
 public:
  explicit Dispatching(int& depth) : depth_(depth) { ++depth_; }
  ~Dispatching() { --depth_; }
  Dispatching(const Dispatching&) = delete;
  Dispatching& operator=(const Dispatching&) = delete;

 private:
  int& depth_;
};

}  // namespace

std::vector<const Element*> Window::Impl::hit_test(Point point, Occlusion passed) const {
  std::vector<const Element*> hits;
  for (auto it = hitboxes.rbegin(); it != hitboxes.rend(); ++it) {
    if (!it->visible.contains(point)) continue;
    hits.push_back(it->element);
    if (it->occludes > passed) break;
  }
  return hits;
}

void Window::update_hover() {
  Interaction& state = impl_->interaction;
  std::vector<std::uint64_t> hovered;
  std::vector<std::string> groups;
  // A drag lights only its drop targets, and only while it runs.
  if (impl_->pointer && !drag_hides_hover(*this)) {
    for (const Element* e : impl_->hit_test(*impl_->pointer)) {
      hovered.push_back(element_key(*e));
      const detail::Extras* x = extras(*e);
      if (x && x->group) groups.emplace_back(*x->group);
    }
  }
  if (hovered == state.hovered && groups == state.hovered_groups) return;
  state.hovered = std::move(hovered);
  state.hovered_groups = std::move(groups);
  repaint();
}

void Window::mouse_move(Point position, Modifiers) {
  ensure_frame();
  impl_->pointer = position;
  if (auto& drag = impl_->scrollbar_drag) {
    const float max = drag->handle.max_offset().height;
    const float offset =
        drag->start_offset - (position.y - drag->start_y) * drag->content_per_pixel;
    drag->handle.set_offset({0, std::clamp(offset, -max, 0.f)});
  }
  drag_move(*this, position);
  update_hover();
}

void Window::mouse_leave() {
  impl_->pointer.reset();
  update_hover();
}

void Window::mouse_down(Point position, MouseButton button, Modifiers modifiers, int click_count) {
  ensure_frame();
  const Dispatching guard(dispatching_);
  impl_->pointer = position;
  update_hover();
  const MouseDownEvent event{position, button, modifiers, click_count};

  // Capture: every mouse-down-outside listener, back to front.
  {
    EventCx cx(*this);
    std::vector<const Element*> outside;
    for (const Hitbox& h : impl_->hitboxes) {
      const detail::Extras* x = extras(*h.element);
      if (x && !x->mouse_down_out.empty() && !box(*h.element).bounds.contains(position)) {
        outside.push_back(h.element);
      }
    }
    // Listeners run in place: the tree stays until the dispatch is over.
    for (const Element* e : outside) {
      for (auto* l = extras(*e)->mouse_down_out.first; l; l = l->next) {
        l->fn(event, cx);
        if (cx.propagation_stopped()) return;
      }
    }
  }

  const std::vector<const Element*> hits = impl_->hit_test(position);
  if (button == MouseButton::Left && !hits.empty() &&
      hits.front()->kind() == ElementKind::Scrollbar) {
    const auto& bar = static_cast<const Scrollbar&>(*hits.front());
    const float track = box(*hits.front()).size.height;
    const float max = bar.handle().max_offset().height;
    if (track > 0 && max > 0) {
      impl_->scrollbar_drag = Impl::ScrollbarDrag{bar.handle(), position.y, bar.handle().offset().y,
                                                  (track + max) / track};
    }
    return;
  }

  // Bubble: front to back, until a listener stops the press.
  EventCx cx(*this);
  std::vector<std::uint64_t> pending;
  std::vector<std::uint64_t> active;
  std::optional<FocusHandle> focus;
  const Element* drag_source = nullptr;  // only if no element in front stopped the press
  for (const Element* e : hits) {
    const detail::Extras* x = extras(*e);
    if (!x) continue;
    if (button == MouseButton::Left) {
      if (x->drag && x->drag->type && !drag_source) drag_source = e;
      if (!x->click.empty()) pending.push_back(element_key(*e));
      if (x->active) active.push_back(element_key(*e));
      if (x->focus && !focus) focus = *x->focus;
    }
    const void* wanted = detail::mouse_button_tag(button);
    for (auto* l = x->mouse_down.first; l; l = l->next) {
      if (l->tag == wanted) l->fn(event, cx);
    }
    if (cx.propagation_stopped()) break;
  }
  if (button == MouseButton::Left && !focus && !cx.propagation_stopped()) {
    for (const Element* e : impl_->hit_test(position, Occlusion::Presses)) {
      const detail::Extras* x = extras(*e);
      if (!x || !x->focus) continue;
      focus = *x->focus;
      break;
    }
  }
  if (button == MouseButton::Left) {
    drag_press(*this, drag_source, position);
    impl_->pending_click = std::move(pending);
    impl_->interaction.active = std::move(active);
    if (focus) this->focus(*focus);
    repaint();
  }
}

void Window::mouse_up(Point position, MouseButton button, Modifiers modifiers) {
  ensure_frame();
  const Dispatching guard(dispatching_);
  impl_->pointer = position;
  update_hover();
  if (button != MouseButton::Left) return;
  if (impl_->scrollbar_drag) {
    impl_->scrollbar_drag.reset();
    return;
  }
  const bool dropped = drag_release(*this, position);
  update_hover();  // a drag hid it
  if (dropped) {   // a drop, not a click
    impl_->pending_click.clear();
    impl_->interaction.active.clear();
    repaint();
    return;
  }
  const std::vector<std::uint64_t> pending = std::move(impl_->pending_click);
  impl_->pending_click.clear();
  if (!impl_->interaction.active.empty()) {
    impl_->interaction.active.clear();
    repaint();
  }
  // A click is a press and a release on the same element, matched by id path, so that a
  // rebuild between the two keeps it.
  const ClickEvent event{position, modifiers, false};
  EventCx cx(*this);
  for (const Element* e : impl_->hit_test(position)) {
    const detail::Extras* x = extras(*e);
    if (!x || x->click.empty()) continue;
    if (std::find(pending.begin(), pending.end(), element_key(*e)) == pending.end()) continue;
    for (auto* l = x->click.first; l; l = l->next) l->fn(event, cx);
    if (cx.propagation_stopped()) break;
  }
}

void Window::wheel(Point position, WheelDelta delta) {
  ensure_frame();
  impl_->pointer = position;
  float dy = delta.pixels.y;
  if (dy == 0) dy = delta.angle.y / 120.f * wheel_pixels_per_notch;
  if (dy == 0) return;
  // The innermost scroll area under the pointer: the front-most one hit.
  for (const Element* e : impl_->hit_test(position, Occlusion::Presses)) {
    if (style_of(*e).overflow_y != Overflow::Scroll) continue;
    const detail::Extras* x = extras(*e);
    if (x && x->scroll) {
      ScrollHandle handle = *x->scroll;
      const float max = handle.max_offset().height;
      const float offset = std::clamp(handle.offset().y + dy, -max, 0.f);
      if (offset != handle.offset().y) handle.set_offset({0, offset});
    } else {
      impl_->free_offsets[element_key(*e)] += dy;  // clamped by the next layout
      notify();
    }
    return;
  }
}

bool Window::key_down(const KeyDownEvent& event) {
  ensure_frame();
  const Dispatching guard(dispatching_);
  // Escape ends a drag that the window draws, as the platform's drag would, and does nothing
  // else: no binding, no listener hears it.
  if (event.key == "escape" && drag_escape(*this)) return true;
  const Element* focused = focused_element(root_, focused_);
  if (!focused) focused = root_;
  if (!focused) return false;

  // Key bindings first: the later binding of a keystroke wins; a context must be on the path.
  if (app_) {
    const auto& bindings = app_->key_bindings();
    for (auto it = bindings.rbegin(); it != bindings.rend(); ++it) {
      if (!matches(it->keystroke, event)) continue;
      bool in_context = !it->context;
      for (const Element* e = focused; e && !in_context; e = e->parent()) {
        const detail::Extras* x = extras(*e);
        in_context = x && x->key_context == it->context;
      }
      if (!in_context) continue;
      const std::shared_ptr<const Action> action = it->action;
      if (dispatch_action(*action)) return true;
      break;
    }
  }

  EventCx cx(*this);
  for (const Element* e = focused; e; e = e->parent()) {
    const detail::Extras* x = extras(*e);
    if (!x) continue;
    for (auto* l = x->key_down.first; l; l = l->next) l->fn(event, cx);
    if (cx.propagation_stopped()) return true;
  }

  // Tab that nothing took moves into the inputs: from the focused one to the next, or from
  // none to the first (Shift+Tab: the last). A focused input's own edit sees its Tab first.
  const Modifiers& m = event.modifiers;
  if (event.key == "tab" && !m.control && !m.alt && !m.platform && !m.function) {
    InputHosting* host = input_host(*this);
    const TextInput* from = focused->kind() == ElementKind::Input
                                ? &static_cast<const InputView*>(focused)->input()
                                : nullptr;
    return host && host->focus_next(from, m.shift ? InputHosting::Direction::Backward
                                                  : InputHosting::Direction::Forward);
  }
  return false;
}

bool Window::dispatch_action(const Action& action) {
  ensure_frame();
  const Dispatching guard(dispatching_);
  const Element* focused = focused_element(root_, focused_);
  if (!focused) focused = root_;
  EventCx cx(*this);
  for (const Element* e = focused; e; e = e->parent()) {
    const detail::Extras* x = extras(*e);
    if (!x) continue;
    for (auto* l = x->actions.first; l; l = l->next) {
      if (l->tag != action.type()) continue;
      cx.stop_propagation();  // handled unless the listener lets it go on
      l->fn(action, cx);
      if (cx.propagation_stopped()) return true;
    }
  }
  return app_ && app_->dispatch_action(action);
}

}  // namespace uikit
