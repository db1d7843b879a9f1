#pragma once

// Dragging photo cards: the small picture that follows the pointer, with a count badge for two
// photos or more.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lumora/app/shell/drag_payload.hpp"
#include "lumora/app/shell/lumora.hpp"
#include "uikit/cx.hpp"
#include "uikit/drag.hpp"

namespace lumora::ui {

using app::DragPayload;

struct DragPreview {
  std::string image{};
  std::size_t count = 0;  // photos dragged
  bool operator==(const DragPreview&) const = default;
};

// The photo's opacity in the preview.
inline constexpr float drag_preview_opacity = 0.5f;

// 90 x 90, the image covering it, translucent; from two photos on, the count in a blue pill
// over the top right corner.
uikit::Div& render_drag_preview(uikit::Cx& cx, const DragPreview& preview);

// The drag source's preview builder: the payload's picture and count. Called once, when the drag
// starts, after the card heard of the start.
uikit::DragPreview create_drag_preview(std::shared_ptr<const DragPayload> payload);

}  // namespace lumora::ui
