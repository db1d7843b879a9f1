#pragma once

// Drag and drop inside a window: a drag source carries a typed payload and builds a preview
// once when the drag starts; drop targets accept one payload type and may show a drag-over
// refinement while such a drag is over them. A drag starts when a left press that reached the
// source (no element in front stopped it) moves beyond the platform's drag distance; the
// source hears of it (on_drag_start) before its preview is built.
// Dragging out of the window offers the source's files as "text/uri-list", asked for only
// when a target wants them. The Qt side (mime data, preview image) is in drag_data.hpp, so
// that views, which include this through element.hpp, parse no Qt header.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "uikit/events.hpp"
#include "uikit/geometry.hpp"

namespace uikit {

class Cx;
class Element;
class Window;

using DragType = const void*;
template <typename T>
DragType drag_type() {
  static const char tag = 0;
  return &tag;
}

using DragFiles = std::function<std::optional<std::vector<std::filesystem::path>>()>;
using DragPreview = std::function<Element&(Cx&, Point pointer_offset)>;

struct DragSource {
  DragType type = nullptr;
  std::shared_ptr<const void> payload{};
  DragPreview preview{};
  DragFiles files{};  // may be empty: nothing to drag out
  std::function<void()> started{};  // may be empty; called once as the drag starts
};

inline constexpr const char* drag_token_format = "application/x-uikit-drag";

// Platform's distance a press must travel before it becomes a drag, logical pixels.
float drag_distance();

}  // namespace uikit
