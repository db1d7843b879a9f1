#pragma once

// Dragging photo cards: the value a card drag carries, the small picture that follows the
// pointer (with a count badge for two photos or more), and the two hooks into the root view's
// drag-out files: preparing them when the drag starts, handing them over when asked.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lumora/app/app/lumora.hpp"
#include "uikit/cx.hpp"
#include "uikit/drag.hpp"

namespace lumora::ui {

struct DragPayload {
  std::vector<std::uint64_t> item_ids{};  // drag_item_ids of the grabbed card
  std::string preview_url{};              // the grabbed card's image
  bool operator==(const DragPayload&) const = default;
};

struct DragPreview {
  std::string image{};
  std::size_t count = 0;  // photos dragged
  bool operator==(const DragPreview&) const = default;
};

// 90 x 90, the image covering it at 0.8 opacity; from two photos on, the count in a blue pill
// over the top right corner.
uikit::Div& render_drag_preview(uikit::Cx& cx, const DragPreview& preview);

// The drag source's preview builder: asks the root view to prepare the payload's files, then
// draws the preview. Called once, when the drag starts.
uikit::DragPreview create_drag_preview(app::RootHandle root,
                                       std::shared_ptr<const DragPayload> payload);

// The card's drag-out files: the root view's collect_drag_out_files for the payload's ids;
// none when the view is gone.
std::optional<std::vector<std::filesystem::path>> provide_drag_out_files(
    const app::RootHandle& root, const DragPayload& payload);

}  // namespace lumora::ui
