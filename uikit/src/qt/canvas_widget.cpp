#include "qt/canvas_widget.hpp"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "core/drag_state.hpp"

namespace uikit {

namespace {

std::optional<MouseButton> button_of(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton:
      return MouseButton::Left;
    case Qt::RightButton:
      return MouseButton::Right;
    case Qt::MiddleButton:
      return MouseButton::Middle;
    default:
      return std::nullopt;
  }
}

Point point_of(const QPointF& p) {
  return Point{static_cast<float>(p.x()), static_cast<float>(p.y())};
}

}  // namespace

Modifiers modifiers_of(Qt::KeyboardModifiers modifiers) {
  return Modifiers{.control = modifiers.testFlag(Qt::ControlModifier),
                   .alt = modifiers.testFlag(Qt::AltModifier),
                   .shift = modifiers.testFlag(Qt::ShiftModifier),
                   .platform = modifiers.testFlag(Qt::MetaModifier),
                   .function = false};
}

std::string key_name(int key, const QString& text) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z)
    return std::string(1, static_cast<char>('a' + key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9)
    return std::string(1, static_cast<char>('0' + key - Qt::Key_0));
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
    std::string name(1, 'f');  // appended, not "f" + ...: GCC 12 at -O3 warns wrongly on that
    name += std::to_string(key - Qt::Key_F1 + 1);
    return name;
  }
  switch (key) {
    case Qt::Key_Escape:
      return "escape";
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return "enter";
    case Qt::Key_Tab:
    case Qt::Key_Backtab:  // Shift+Tab
      return "tab";
    case Qt::Key_Space:
      return "space";
    case Qt::Key_Backspace:
      return "backspace";
    case Qt::Key_Delete:
      return "delete";
    case Qt::Key_Insert:
      return "insert";
    case Qt::Key_Up:
      return "up";
    case Qt::Key_Down:
      return "down";
    case Qt::Key_Left:
      return "left";
    case Qt::Key_Right:
      return "right";
    case Qt::Key_Home:
      return "home";
    case Qt::Key_End:
      return "end";
    case Qt::Key_PageUp:
      return "pageup";
    case Qt::Key_PageDown:
      return "pagedown";
    default:
      break;
  }
  if (text.size() == 1 && text[0].unicode() < 128 && text[0].isPrint()) {
    return std::string(1, static_cast<char>(text[0].toLower().unicode()));
  }
  return {};
}

CanvasWidget::CanvasWidget(Window& window) : window_(window) {
  // Not on a click: a press the window leaves the focus alone on (a dialog's header) must not
  // take the keys from the focused input's edit. The window moves Qt's focus itself.
  setFocusPolicy(Qt::TabFocus);
  setMouseTracking(true);
  setAcceptDrops(true);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  // QWidget::update() coalesces: one paint, and so one frame, per pass of the event loop.
  window_.set_frame_requester([this] { update(); });
  window_.set_repaint_requester([this] { update(); });
}

void CanvasWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  window_.paint(painter);
}

void CanvasWidget::resizeEvent(QResizeEvent*) {
  window_.set_viewport(Size{static_cast<float>(width()), static_cast<float>(height())});
  report_bounds();
}

void CanvasWidget::moveEvent(QMoveEvent*) { report_bounds(); }

void CanvasWidget::report_bounds() {
  if (!bounds_changed) return;
  const QRect g = geometry();
  bounds_changed(Bounds{{static_cast<float>(g.x()), static_cast<float>(g.y())},
                        {static_cast<float>(g.width()), static_cast<float>(g.height())}});
}

void CanvasWidget::mousePressEvent(QMouseEvent* event) {
  if (auto button = button_of(event->button())) {
    window_.mouse_down(point_of(event->position()), *button, modifiers_of(event->modifiers()));
  }
}

void CanvasWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (auto button = button_of(event->button())) {
    window_.mouse_up(point_of(event->position()), *button, modifiers_of(event->modifiers()));
  }
  // Held since a drag came back from the platform's; a release ends what it was held for.
  if (event->button() == Qt::LeftButton && mouseGrabber() == this) releaseMouse();
}

void CanvasWidget::mouseMoveEvent(QMouseEvent* event) {
  const Point at = point_of(event->position());
  const Modifiers modifiers = modifiers_of(event->modifiers());
  // A release while the platform's drag was handing the pointer back reached neither: the
  // drag ends where the button came up, as near as the window knows.
  const DragState& drag = drag_state(window_);
  if (drag.active && !drag.platform_running && !event->buttons().testFlag(Qt::LeftButton)) {
    window_.mouse_up(drag.drawn_at.value_or(at), MouseButton::Left, modifiers);
    if (mouseGrabber() == this) releaseMouse();
  }
  window_.mouse_move(at, modifiers);
}

void CanvasWidget::leaveEvent(QEvent*) { window_.mouse_leave(); }

void CanvasWidget::wheelEvent(QWheelEvent* event) {
  const QPoint pixels = event->pixelDelta();
  const QPoint angle = event->angleDelta();
  window_.wheel(
      point_of(event->position()),
      WheelDelta{.pixels = {static_cast<float>(pixels.x()), static_cast<float>(pixels.y())},
                 .angle = {static_cast<float>(angle.x()), static_cast<float>(angle.y())}});
  event->accept();
}

bool CanvasWidget::event(QEvent* event) {
  // Tab and Shift+Tab are the window's keys (they move into its inputs). Qt would spend them
  // on its own focus chain first, which holds this widget alone.
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      keyPressEvent(key);
      return true;
    }
  }
  return QWidget::event(event);
}

void CanvasWidget::keyPressEvent(QKeyEvent* event) {
  const std::string key = key_name(event->key(), event->text());
  if (key.empty()) {
    QWidget::keyPressEvent(event);
    return;
  }
  KeyDownEvent down{key, modifiers_of(event->modifiers()), event->isAutoRepeat()};
  if (event->key() == Qt::Key_Backtab) down.modifiers.shift = true;
  if (!window_.key_down(down)) QWidget::keyPressEvent(event);
}

void CanvasWidget::closeEvent(QCloseEvent* event) {
  if (should_close && !should_close()) {
    event->ignore();
    return;
  }
  event->accept();
}

namespace {
bool is_own_drag(Window& window, const QMimeData* mime) {
  return mime && mime->hasFormat(QString::fromLatin1(drag_token_format)) &&
         drag_state(window).active.has_value();
}
}  // namespace

void CanvasWidget::dragEnterEvent(QDragEnterEvent* event) {
  if (!is_own_drag(window_, event->mimeData())) return event->ignore();
  event->acceptProposedAction();
}

void CanvasWidget::dragMoveEvent(QDragMoveEvent* event) {
  if (!is_own_drag(window_, event->mimeData())) return event->ignore();
  platform_drag_over(window_, point_of(event->position()));
  event->acceptProposedAction();
}

void CanvasWidget::dragLeaveEvent(QDragLeaveEvent*) { platform_drag_left(window_); }

void CanvasWidget::dropEvent(QDropEvent* event) {
  if (!is_own_drag(window_, event->mimeData())) return event->ignore();
  if (!platform_drop(window_, point_of(event->position()))) return event->ignore();
  event->acceptProposedAction();
}

}  // namespace uikit
