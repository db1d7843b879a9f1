#pragma once

// A window's drag in progress: the press that may become one, and the drag itself.

#include <QImage>
#include <functional>
#include <memory>
#include <optional>

#include "uikit/drag_data.hpp"
#include "uikit/window.hpp"

class QPainter;
class QPixmap;

namespace uikit {

struct DragState {
  struct Pending {
    Point start;
    Point offset;  // of the pointer within the source
    Size source_size;
    DragSource source;
  };
  std::optional<Pending> pending;
  std::optional<DragSource> active;
  QImage preview;  // of the drag in progress
  Point hot_spot;  // the pointer's place in the preview image
  // Where the window draws the preview itself: at the pointer, until the platform's drag runs.
  std::optional<Point> drawn_at;
  bool platform_running = false;
  // Set by the native window: runs the platform's drag (QDrag) until it ends. It starts once
  // the pointer leaves the window: a drag window of the platform may be drawn opaque (X without
  // a compositor), and over the window the preview must let what is beneath it show.
  std::function<void(const QImage& preview, Point hot_spot, std::unique_ptr<QMimeData>)> platform;
};

// The preview where the window draws it, over everything else.
void paint_drag_preview(Window& window, QPainter& painter);

DragState& drag_state(Window& window);
void drag_press(Window& window, const Element* source, Point at);  // source may be null
bool drag_move(Window& window, Point at);                          // true while a drag runs
bool drag_release(Window& window, Point at);  // true when it ended a drag (no click then)
void drag_cancel(Window& window);

}  // namespace uikit
