#pragma once

// A window's drag in progress: the press that may become one, and the drag itself.

#include <QImage>
#include <functional>
#include <memory>
#include <optional>

#include "uikit/drag_data.hpp"
#include "uikit/window.hpp"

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
  // Set by the native window: runs the platform's drag (QDrag) until it ends.
  std::function<void(const QImage& preview, Point hot_spot, std::unique_ptr<QMimeData>)> platform;
};

DragState& drag_state(Window& window);
void drag_press(Window& window, const Element* source, Point at);  // source may be null
bool drag_move(Window& window, Point at);                          // true while a drag runs
bool drag_release(Window& window, Point at);  // true when it ended a drag (no click then)
void drag_cancel(Window& window);

}  // namespace uikit
