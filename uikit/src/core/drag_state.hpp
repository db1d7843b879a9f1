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
  // Where the window draws the preview itself: at the pointer, while the platform's drag does
  // not run.
  std::optional<Point> drawn_at;
  bool platform_running = false;
  // Asked to end (take_back) and not yet ended: the platform's drag still reports, and the
  // window draws the drag already.
  bool handing_back = false;
  // Escape ended the drag and the button is still down: the press is spent until its release.
  bool spent = false;
  // Set by the native window: runs the platform's drag (QDrag) until it ends. It starts once
  // the pointer leaves the window: a drag window of the platform may be drawn opaque (X without
  // a compositor), and over the window the preview must let what is beneath it show.
  std::function<void(const QImage& preview, Point hot_spot, std::unique_ptr<QMimeData>)> platform;
  // Set where the platform's drag can be ended before its drop: asks it to end, which it tells
  // through platform_drag_ended, and the window's own pointer events carry the drag on. Unset,
  // the platform's drag runs until its drop.
  std::function<void()> take_back;
};

enum class PlatformDragEnd { Ended, TakenBack };  // dropped or given up; ended as take_back asked

// The preview where the window draws it, over everything else.
void paint_drag_preview(Window& window, QPainter& painter);

DragState& drag_state(Window& window);
// The window's own pointer.
void drag_press(Window& window, const Element* source, Point at);  // source may be null
bool drag_move(Window& window, Point at);                          // true while a drag runs
bool drag_release(Window& window, Point at);  // true when it ended a drag (no click then)
bool drag_escape(Window& window);       // true when Escape was the drag's: it ends it, nothing else
bool drag_hides_hover(Window& window);  // while a drag runs, or its press is spent
void drag_cancel(Window& window);
// What the platform's drag reports while it runs over the window.
void platform_drag_over(Window& window, Point at);
void platform_drag_left(Window& window);
bool platform_drop(Window& window, Point at);  // true when it ended the drag
void platform_drag_ended(Window& window, PlatformDragEnd end);

}  // namespace uikit
