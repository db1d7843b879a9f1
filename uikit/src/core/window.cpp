/*
 * Runs a window's frames and answers queries about the tree the last one built. notify() marks the
 * window dirty and asks for a frame; frame() renders into a fresh arena, lays the tree out, passes
 * images, inputs and scroll areas their results, then updates hover and asks for a repaint.
 * paint() runs a pending frame before it draws. Queries match elements by the end of their id
 * path, and those about geometry first finish layout put off for unseen boxes. Elements belong to
 * the arena, so pointers to them last until the next frame.
 */
#include "uikit/window.hpp"
#include "core/window_services.hpp"  // the frame hooks
#include "uikit/image.hpp"

#include <QRawFont>
#include <QString>
#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>

#include <QPainter>

#include "core/access.hpp"
#include "core/drag_state.hpp"
#include "core/layout.hpp"
#include "core/scroll_access.hpp"
#include "core/text.hpp"
#include "core/window_impl.hpp"
#include "uikit/app.hpp"

namespace uikit {

namespace {

const char* kind_name(ElementKind kind) {
  switch (kind) {
    case ElementKind::Div:
      return "div";
    case ElementKind::Text:
      return "text";
    case ElementKind::Svg:
      return "svg";
    case ElementKind::Img:
      return "img";
    case ElementKind::Input:
      return "input";
    case ElementKind::Scrollbar:
      return "scrollbar";
    case ElementKind::Anchored:
      return "anchored";
    case ElementKind::Deferred:
      return "deferred";
    case ElementKind::Empty:
      return "empty";
  }
  return "?";
}

// Matches the tail: the query row, button fits the path list, row, button. An empty query fits
// every path.
bool ends_with(const IdPath& path, const IdPath& query) {
  if (query.size() > path.size()) return false;
  return std::equal(query.rbegin(), query.rend(), path.rbegin());
}

// Where an element is, also below an element that clipped it away (and so left it unplaced).
Bounds placed_bounds(const Element& e) {
  const detail::LayoutBox& b = box(e);
  if (b.placed || !e.parent()) return b.bounds;
  const Element& parent = *e.parent();
  // An unplaced box has just its position in its parent, so the answer is built up from the
  // nearest placed ancestor: parent top 100, position 50 and scroll -30 give 120. A scrollbar does
  // not move with the content.
  const Bounds origin = placed_bounds(parent);
  const float scroll_y = e.kind() == ElementKind::Scrollbar ? 0 : box(parent).scroll_y;
  return Bounds{{origin.left() + b.position.x, origin.top() + b.position.y + scroll_y}, b.size};
}

Bounds placed_clip(const Element& e) {
  if (box(e).placed || !e.parent()) return box(e).clip;
  // The nearest placed ancestor holds a current clip, and what lies under it can show through no
  // more than its child clip.
  const Element* placed = e.parent();
  while (!box(*placed).placed && placed->parent()) placed = placed->parent();
  return Layout::child_clip(*placed);
}

// Boxes whose children's layout waited for placing are laid out before they are inspected:
// every ancestor of `e`, top-down, or with `e` the root, the whole tree.
template <typename Impl>  // the window's private parts
void finish_layout(Window& window, Impl& impl, const Element& e, bool subtree) {
  // Given memos and the current frame but no output lists, so hitboxes and scroll handles of the
  // last frame stay as they are.
  Layout layout(impl.shaper, window, impl.arena,
                LayoutOutput{.memos = &impl.memos, .frame = impl.layout_frame});
  layout.set_viewport(window.viewport());
  std::vector<Element*> chain;
  // Collected from the parent up, then run in reverse, as finishing a box lays out the children
  // below it. Without `subtree`, `e` itself is not finished.
  for (const Element* p = e.parent(); p; p = p->parent()) chain.push_back(const_cast<Element*>(p));
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) layout.finish(**it);
  if (!subtree) return;
  auto all = [&](auto& self, Element& at) -> void {
    layout.finish(at);
    for (Element* c = at.first_child(); c; c = c->next_sibling()) self(self, *c);
  };
  all(all, const_cast<Element&>(e));
}

// Every remote image in the tree tells the cache its box, so that it is decoded no larger, and
// whether it was laid out in view. An image whose box waited to be laid out (off screen, in a
// card not yet seen) is laid out for it only while its source has no box yet.
template <typename Impl>
void note_image_boxes(Window& window, Impl& impl, const Cx& cx, const Element& root,
                      ImageCache& cache) {
  for (const Img* img = ElementAccess::first_image(cx); img;
       img = ElementAccess::next_image(*img)) {
    const ImageSource source = image_source(img->source());
    if (source.kind != ImageSource::Kind::Uri || !in_tree(*img, root)) continue;
    if (box(*img).placed) cache.note_in_view(source);
    if (!box(*img).placed) {
      if (cache.has_box(source)) continue;
      finish_layout(window, impl, *img, false);
    }
    // As paint snaps a placed box: each edge to the nearest device pixel.
    const detail::LayoutBox& b = box(*img);
    const double ratio = impl.device_ratio;
    // Edges and lengths can round apart: at ratio 1.5, a placed box from 1, 3 long, spans 2 to 6,
    // so 4 pixels; an unplaced one has no known edges and rounds 4.5 to 5.
    auto span = [&](float from, float length) {
      return b.placed ? static_cast<int>(std::lround((from + length) * ratio) -
                                         std::lround(from * ratio))
                      : static_cast<int>(std::lround(length * ratio));
    };
    const QSize device(span(b.bounds.left(), b.size.width), span(b.bounds.top(), b.size.height));
    cache.note_box(source, device, style_of(*img).object_fit);
  }
}

// Calls visit(element, id path) for every element in paint order.
template <typename F>
void walk(const Element& e, IdPath& path, F&& visit) {
  // One path is shared by the whole walk, pushed and popped around each named element; a visitor
  // that keeps it must copy it.
  const bool named = e.has_id();
  if (named) path.push_back(*e.element_id());
  visit(e, path);
  for (const Element* c = e.first_child(); c; c = c->next_sibling()) walk(*c, path, visit);
  if (named) path.pop_back();
}

}  // namespace

Window::Window(App* app) : impl_(std::make_unique<Impl>()), app_(app) {
  if (app_) app_->windows_.push_back(this);
}

Window::~Window() {
  if (app_) std::erase(app_->windows_, this);
  if (WindowServices* services = WindowServicesAccess::find(*this); services && services->link) {
    services->link->window = nullptr;  // entities may hold the link longer
  }
  // Handles can outlive the window. One that another window has since laid out points there and is
  // left alone.
  for (ScrollHandle& handle : impl_->scrolls) {
    auto& state = ScrollAccess::state(handle);
    if (state.window == this) state.window = nullptr;
  }
  root_ = nullptr;
  impl_->arena.reset();
}

void Window::set_render(RenderFn render) {
  render_ = std::move(render);
  notify();
}

void Window::set_viewport(Size size) {
  if (size == viewport_) return;
  viewport_ = size;
  notify();
}

void Window::notify() {
  // frame() clears dirty_ before it renders, so a notify from within a frame counts as a new
  // period.
  const bool was_dirty = dirty_;
  dirty_ = true;
  // One request per dirty period; a notify during a frame asks for the next frame.
  if (!was_dirty && request_frame_) request_frame_();
}

void Window::set_frame_requester(std::function<void()> request) {
  request_frame_ = std::move(request);
}

void Window::set_repaint_requester(std::function<void()> request) {
  request_repaint_ = std::move(request);
}

void Window::repaint() {
  // A frame run by paint() is painted right away; asking again would paint twice.
  if (!painting_ && request_repaint_) request_repaint_();
}

void Window::set_assets(const AssetSource* assets) {
  WindowContext context = window_context(*this);
  context.assets = assets;
  set_window_context(*this, context);
}

// Does nothing inside a frame or a listener, where a rebuild would free the elements in use.
void Window::ensure_frame() {
  if (dirty_ && !in_frame_ && dispatching_ == 0) frame();
}

void Window::frame() {
  assert(!in_frame_ && "frame() called from inside a render");
  assert(dispatching_ == 0 && "frame() called from inside a listener");
  in_frame_ = true;
  // Cleared before the render, not after, or a notify() made while rendering would be lost.
  dirty_ = false;
  // What must outlast the old tree, such as free scroll offsets, is kept by key rather than by
  // element.
  root_ = nullptr;
  impl_->arena.reset();
  if (render_) {
    Cx cx(*this, impl_->arena);
    {
      const detail::RenderingScope rendering(window_link(*this));
      root_ = &render_(cx);
    }
    // May return another root, when the root is an image replaced by its placeholder or fallback.
    root_ = &before_layout(*this, cx, *root_);
    // previous_scrolls was cleared last frame, so the swap leaves scrolls empty for layout to fill
    // and keeps the old handles to compare with.
    std::swap(impl_->scrolls, impl_->previous_scrolls);
    Layout layout(impl_->shaper, *this, impl_->arena,
                  LayoutOutput{.memos = &impl_->memos,
                               .frame = ++impl_->layout_frame,
                               .scroll_handles = &impl_->scrolls,
                               .hitboxes = &impl_->hitboxes,
                               .deferred = &impl_->deferred,
                               .inputs = &impl_->inputs,
                               .free_offsets = &impl_->free_offsets});
    layout.run(*root_, viewport_);
    if (ImageCache* images = window_context(*this).images) {
      note_image_boxes(*this, *impl_, cx, *root_, *images);
    }
    // While something animates, this calls notify(), which asks for the next frame.
    after_layout(*this, impl_->inputs);
    // Areas that left the tree no longer point at this window.
    for (ScrollHandle& old : impl_->previous_scrolls) {
      auto& state = ScrollAccess::state(old);
      const bool kept =
          std::find(impl_->scrolls.begin(), impl_->scrolls.end(), old) != impl_->scrolls.end();
      if (!kept && state.window == this) state.window = nullptr;
    }
    impl_->previous_scrolls.clear();
  } else {
    // These lists point into the tree just freed.
    impl_->inputs.clear();
    impl_->hitboxes.clear();
    impl_->deferred.clear();
  }
  impl_->shaper.end_frame();
  // Hover follows the pointer onto the new tree; presses and pending clicks keep their id paths.
  update_hover();
  // Still set during update_hover(), so an ensure_frame() from there cannot start a nested frame.
  in_frame_ = false;
  repaint();
}

void Window::paint(QPainter& painter) {
  // Read before the frame, which uses the ratio to size images in device pixels.
  if (painter.device()) impl_->device_ratio = painter.device()->devicePixelRatioF();
  painting_ = true;
  ensure_frame();
  painting_ = false;
  last_paint_ = {};
  PaintInput input{.tally = &last_paint_,
                   .root = root_,
                   .deferred = &impl_->deferred,
                   .interaction = &impl_->interaction,
                   .caches = &impl_->caches,
                   .shaper = &impl_->shaper,
                   .assets = window_context(*this).assets,
                   .images = window_context(*this).images,
                   .inputs = input_host(*this),
                   .viewport = viewport_};
  paint_tree(painter, input);
  paint_drag_preview(*this, painter);
}

void Window::focus(const FocusHandle& handle) {
  // Focus is compared by the handle's token; focusing what already has focus asks for no frame.
  if (focused_ == handle.token_.get()) return;
  focused_ = handle.token_.get();
  notify();
}

bool Window::is_focused(const FocusHandle& handle) const { return focused_ == handle.token_.get(); }

bool FocusHandle::is_focused(const Window& window) const { return window.is_focused(*this); }
void FocusHandle::focus(Window& window) const { window.focus(*this); }

void ScrollHandle::set_offset(Point offset) {
  // Stored unclamped: the next layout holds y to the scrollable range and sets x to 0. With 500 of
  // content in a 200 viewport, -400 becomes -300. Without a window, it waits until a layout binds
  // the handle.
  state_->offset = offset;
  if (state_->window) state_->window->notify();
}

std::vector<IdPath> Window::find(const IdPath& query) const {
  std::vector<IdPath> found;
  if (!root_) return found;
  IdPath path;
  walk(*root_, path, [&](const Element& e, const IdPath& p) {
    if (e.has_id() && ends_with(p, query)) found.push_back(p);
  });
  return found;
}

const Element* Window::element(const IdPath& query) const {
  const Element* match = nullptr;
  int count = 0;
  // An empty query would match each element that has an id.
  if (!root_ || query.empty()) return nullptr;
  IdPath path;
  walk(*root_, path, [&](const Element& e, const IdPath& p) {
    if (e.has_id() && ends_with(p, query)) {
      match = &e;
      ++count;
    }
  });
  // An ambiguous query counts as no match, with a message on stderr, rather than picking one.
  if (count > 1) {
    std::fprintf(stderr, "uikit: %d elements match %s\n", count, to_string(query).c_str());
    return nullptr;
  }
  return match;
}

std::optional<Bounds> Window::bounds(const IdPath& query) const {
  const Element* e = element(query);
  if (!e) return std::nullopt;
  // The ancestors' layout may have been put off, and their children's positions are not known
  // until it is done.
  finish_layout(const_cast<Window&>(*this), *impl_, *e, false);
  return placed_bounds(*e);
}

std::optional<Bounds> Window::visible_bounds(const IdPath& query) const {
  const Element* e = element(query);
  if (!e) return std::nullopt;
  finish_layout(const_cast<Window&>(*this), *impl_, *e, false);
  return intersect(placed_bounds(*e), placed_clip(*e));
}

std::optional<ResolvedStyle> Window::style(const IdPath& query) const {
  const Element* e = element(query);
  if (!e) return std::nullopt;
  ResolvedStyle resolved{style_of(*e), resolved_text(*e)};
  if (const detail::Extras* rare = extras(*e)) {
    resolved.shadows.assign(rare->shadows.begin(), rare->shadows.end());
  }
  // Refinements are laid over the base in the order visited, so a later one wins. A field it
  // leaves unset keeps its value.
  for_each_refinement(*e, impl_->interaction, [&](const Refinement& r) {
    if (r.background) resolved.style.background = r.background;
    if (r.border_color) resolved.style.border_color = *r.border_color;
    if (r.opacity) resolved.style.opacity = *r.opacity;
  });
  resolved.text.color = text_color(*e, impl_->interaction);
  return resolved;
}

bool Window::is_hovered(const IdPath& query) const {
  const Element* e = element(query);
  return e && impl_->interaction.is_hovered(*e);
}

std::string Window::font_face(const IdPath& query) const {
  const Element* e = element(query);
  if (!e) return {};
  // Asks the raw font for the face really found, which can differ from the family in the style.
  const QRawFont raw = QRawFont::fromFont(make_font(resolved_text(*e)));
  return (raw.familyName() + QStringLiteral(" ") + raw.styleName()).toStdString();
}

std::string Window::dump_tree() const {
  std::string out;
  if (!root_) return out;
  // Boxes out of view are laid out too, so the dump covers them with real bounds.
  finish_layout(const_cast<Window&>(*this), *impl_, *root_, true);
  // Depth from the parent chain keeps walk() simple.
  IdPath path;
  walk(*root_, path, [&](const Element& e, const IdPath&) {
    int depth = 0;
    for (const Element* p = e.parent(); p; p = p->parent()) ++depth;
    const Bounds b = placed_bounds(e);
    char line[160];
    std::snprintf(line, sizeof line, " [%g,%g %gx%g]", b.left(), b.top(), b.size.width,
                  b.size.height);
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += kind_name(e.kind());
    if (e.has_id()) out += " #" + to_string(*e.element_id());
    out += line;
    if (e.kind() == ElementKind::Text) {
      out += " \"";
      out += static_cast<const Text&>(e).content();
      out += '"';
    }
    out += '\n';
  });
  return out;
}

}  // namespace uikit
