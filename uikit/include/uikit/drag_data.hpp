#pragma once

// The Qt side of a drag: what the platform's drag carries, and the preview it shows.

#include <QImage>
#include <QMimeData>
#include <memory>

#include "uikit/drag.hpp"

namespace uikit {

// The mime data of a drag: an in-process token, and "text/uri-list" from `files` only when
// asked for.
std::unique_ptr<QMimeData> make_drag_mime_data(DragFiles files);

// The preview of the window's drag in progress, as built when it started; null without one.
QImage drag_preview(Window& window);

// Where the pointer is in that image: its place in the grabbed element, moved by what the
// preview paints above or to the left of its box.
Point drag_preview_hot_spot(Window& window);

}  // namespace uikit
