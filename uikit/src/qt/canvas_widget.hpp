#pragma once

// The one widget of a native window: it paints the Window's tree and turns Qt's input events
// into the Window's.

#include <QWidget>
#include <functional>
#include <string>

#include "uikit/events.hpp"
#include "uikit/window.hpp"

namespace uikit {

std::string key_name(int qt_key, const QString& text);  // "" for keys the kit does not name
Modifiers modifiers_of(Qt::KeyboardModifiers modifiers);

class CanvasWidget : public QWidget {
 public:
  explicit CanvasWidget(Window& window);

  std::function<void(Bounds)> bounds_changed;
  std::function<bool()> should_close;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // Only the window's own drags are accepted: no drops from outside.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void report_bounds();
  Window& window_;
};

}  // namespace uikit
