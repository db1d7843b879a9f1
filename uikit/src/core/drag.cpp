#include <QApplication>
#include <QPainter>
#include <QStyleHints>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "core/drag_state.hpp"
#include "core/paint.hpp"
#include "core/window_impl.hpp"
#include "core/window_services.hpp"
#include "uikit/image.hpp"

namespace uikit {

namespace {

// Offers the files only when a target asks for them.
class LazyMimeData : public QMimeData {
 public:
  explicit LazyMimeData(DragFiles files) : files_(std::move(files)) {}

  QStringList formats() const override {
    QStringList list{QString::fromLatin1(drag_token_format)};
    if (files_) list << QStringLiteral("text/uri-list");
    return list;
  }
  bool hasFormat(const QString& format) const override { return formats().contains(format); }

 protected:
  QVariant retrieveData(const QString& format, QMetaType type) const override {
    if (format == QLatin1String(drag_token_format)) return QByteArray("1");
    if (format != QLatin1String("text/uri-list") || !files_)
      return QMimeData::retrieveData(format, type);
    if (!fetched_) {
      fetched_ = true;
      if (auto paths = files_()) {
        for (const auto& path : *paths)
          urls_ << QUrl::fromLocalFile(QString::fromStdString(path.string()));
      }
    }
    QByteArray list;
    for (const QUrl& url : urls_) list += url.toEncoded() + "\r\n";
    return list;
  }

 private:
  DragFiles files_;
  mutable bool fetched_ = false;
  mutable QList<QUrl> urls_;
};

const Element* drop_target_at(Window& window, Point at, DragType type,
                              const detail::DropFn** target) {
  for (const Element* e : WindowAccess::impl(window).hit_test(at)) {
    const detail::Extras* x = extras(*e);
    if (!x) continue;
    for (auto* l = x->drops.first; l; l = l->next) {
      if (l->tag != type) continue;
      if (target) *target = &l->fn;
      return e;
    }
  }
  return nullptr;
}

struct PreviewImage {
  QImage image;
  Point hot_spot;
};

// The press point's place within the source, carried to the same place within the preview's
// box, so the preview covers the pointer whatever their sizes.
float scaled_into(float offset, float source_length, float box_length) {
  if (!(source_length > 0)) return box_length / 2;
  return std::clamp(offset / source_length, 0.f, 1.f) * box_length;
}

// The preview view laid out alone and painted into an image that holds its box and all it
// paints beyond (a badge over the corner); the hot spot puts the pointer at the place within
// the box where it was within the source.
PreviewImage render_preview(Window& source, const DragSource& drag, Point offset,
                            Size source_size) {
  if (!drag.preview) return {};
  Window preview;
  preview.set_viewport(source.viewport());
  WindowContext context = window_context(source);
  context.executor = nullptr;  // its one frame reads the steady clock
  set_window_context(preview, context);
  preview.set_render([&](Cx& cx) -> Element& { return drag.preview(cx, offset); });
  preview.frame();
  const Bounds root = box(*preview.root()).bounds;
  const Bounds extent = paint_extent(*preview.root(), WindowAccess::impl(preview).deferred);
  const float left = std::floor(extent.left()), top = std::floor(extent.top());
  const int w = std::max(1, static_cast<int>(std::ceil(extent.right() - left)));
  const int h = std::max(1, static_cast<int>(std::ceil(extent.bottom() - top)));
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.translate(-left, -top);
  preview.paint(painter);
  painter.end();
  set_image_cache(preview, nullptr);
  const Point hot_spot{root.left() + scaled_into(offset.x, source_size.width, root.size.width),
                       root.top() + scaled_into(offset.y, source_size.height, root.size.height)};
  return {std::move(image), Point{hot_spot.x - left, hot_spot.y - top}};
}

void clear_preview(Window& window, DragState& state) {
  if (state.drawn_at) WindowAccess::repaint(window);
  state.preview = QImage();
  state.hot_spot = Point{};
  state.drawn_at.reset();
  state.platform_running = false;
  state.handing_back = false;
}

void set_drag_over(Window& window, std::optional<std::uint64_t> key) {
  Interaction& state = WindowAccess::impl(window).interaction;
  if (state.drag_over == key) return;
  state.drag_over = key;
  window.notify();  // a repaint would do; a frame keeps the hitboxes current too
}

// The window draws the drag itself: the preview at the pointer, the drop target beneath lit.
void draw_own_drag(Window& window, DragState& state, Point at) {
  state.drawn_at = at;
  WindowAccess::repaint(window);
  const Element* target = drop_target_at(window, at, state.active->type, nullptr);
  set_drag_over(window, target ? std::optional(element_key(*target)) : std::nullopt);
}

void end_drag(Window& window, DragState& state) {
  state.pending.reset();
  state.active.reset();
  clear_preview(window, state);
  set_drag_over(window, std::nullopt);
}

}  // namespace

std::unique_ptr<QMimeData> make_drag_mime_data(DragFiles files) {
  return std::make_unique<LazyMimeData>(std::move(files));
}

float drag_distance() {
  return static_cast<float>(QGuiApplication::styleHints()->startDragDistance());
}

DragState& drag_state(Window& window) {
  WindowServices& services = WindowServicesAccess::get(window);
  if (!services.drag) services.drag = std::make_shared<DragState>();
  return *services.drag;
}

void drag_press(Window& window, const Element* source, Point at) {
  DragState& state = drag_state(window);
  state.pending.reset();
  state.spent = false;
  if (!source) return;
  const detail::Extras* x = extras(*source);
  if (!x || !x->drag || !x->drag->type) return;
  const Bounds& b = box(*source).bounds;
  state.pending =
      DragState::Pending{at, Point{at.x - b.left(), at.y - b.top()}, b.size, x->drag->to_source()};
}

bool drag_move(Window& window, Point at) {
  DragState& state = drag_state(window);
  if (!state.active && state.pending) {
    const float dx = at.x - state.pending->start.x, dy = at.y - state.pending->start.y;
    if (std::hypot(dx, dy) < drag_distance()) return false;
    state.active = std::move(state.pending->source);
    const Point offset = state.pending->offset;
    const Size source_size = state.pending->source_size;
    state.pending.reset();
    if (state.active->started) state.active->started();
    PreviewImage preview = render_preview(window, *state.active, offset, source_size);
    state.preview = std::move(preview.image);
    state.hot_spot = preview.hot_spot;
  }
  if (!state.active) return false;
  if (state.platform_running) return true;  // the platform's drag reports for itself
  const Size size = window.viewport();
  const bool inside = at.x >= 0 && at.y >= 0 && at.x < size.width && at.y < size.height;
  if (!inside && state.platform) {
    // Out of the window: the platform's drag takes over (files for the desktop), and reports
    // back while it is over the window, until it ends or the window takes it back.
    state.platform_running = true;
    state.drawn_at.reset();
    set_drag_over(window, std::nullopt);
    WindowAccess::repaint(window);
    state.platform(state.preview, state.hot_spot, make_drag_mime_data(state.active->files));
    return true;
  }
  draw_own_drag(window, state, at);
  return true;
}

bool drag_release(Window& window, Point at) {
  DragState& state = drag_state(window);
  state.pending.reset();
  state.spent = false;
  if (!state.active) return false;
  const DragSource drag = std::move(*state.active);
  state.active.reset();
  clear_preview(window, state);
  set_drag_over(window, std::nullopt);
  const detail::DropFn* target = nullptr;
  if (drop_target_at(window, at, drag.type, &target) && target) {
    // The handler runs in the tree's arena: no frame runs until it returns.
    EventCx cx(window);
    (*target)(drag.payload, cx);
  }
  return true;
}

bool drag_escape(Window& window) {
  DragState& state = drag_state(window);
  // While the platform's drag runs, Escape is its to take.
  if (state.active && !state.platform_running) {
    end_drag(window, state);
    state.spent = true;
    // The press was the drag's: its release clicks nothing.
    auto& impl = WindowAccess::impl(window);
    impl.pending_click.clear();
    impl.interaction.active.clear();
    return true;
  }
  return state.spent;
}

bool drag_hides_hover(Window& window) {
  const WindowServices* services = WindowServicesAccess::find(window);
  if (!services || !services->drag) return false;
  return services->drag->active || services->drag->spent;
}

void drag_cancel(Window& window) { end_drag(window, drag_state(window)); }

void platform_drag_over(Window& window, Point at) {
  DragState& state = drag_state(window);
  if (!state.active || !state.platform_running) return;
  if (state.take_back) {
    // Back over the window, which draws the drag itself again: its preview lets the row
    // beneath it read, and its release and Escape are the window's own.
    if (!state.handing_back) {
      state.handing_back = true;
      state.take_back();
    }
    if (state.active) draw_own_drag(window, state, at);
    return;
  }
  const Element* target = drop_target_at(window, at, state.active->type, nullptr);
  set_drag_over(window, target ? std::optional(element_key(*target)) : std::nullopt);
}

void platform_drag_left(Window& window) {
  const DragState& state = drag_state(window);
  // Handing back, the leave is the platform's drag ending over the window.
  if (state.platform_running && !state.handing_back) set_drag_over(window, std::nullopt);
}

bool platform_drop(Window& window, Point at) {
  if (!drag_state(window).platform_running) return false;
  return drag_release(window, at);
}

void platform_drag_ended(Window& window, PlatformDragEnd end) {
  DragState& state = drag_state(window);
  if (!state.active || !state.platform_running) return;
  if (end == PlatformDragEnd::TakenBack && state.handing_back) {
    state.platform_running = false;
    state.handing_back = false;
    return;
  }
  drag_cancel(window);
}

void paint_drag_preview(Window& window, QPainter& painter) {
  WindowServices* services = WindowServicesAccess::find(window);
  if (!services || !services->drag) return;
  const DragState& state = *services->drag;
  if (!state.drawn_at || state.preview.isNull()) return;
  painter.save();
  painter.setOpacity(1);
  painter.setClipping(false);
  painter.drawImage(
      QPointF(state.drawn_at->x - state.hot_spot.x, state.drawn_at->y - state.hot_spot.y),
      state.preview);
  painter.restore();
}

QImage drag_preview(Window& window) { return drag_state(window).preview; }

Point drag_preview_hot_spot(Window& window) { return drag_state(window).hot_spot; }

}  // namespace uikit
