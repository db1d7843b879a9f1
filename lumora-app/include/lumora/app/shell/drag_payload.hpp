#pragma once

// The value a photo card's drag carries: the photos it moves and the picture that follows the
// pointer.

#include <cstdint>
#include <string>
#include <vector>

namespace lumora::app {

struct DragPayload {
  std::vector<std::uint64_t> item_ids{};  // drag_item_ids of the grabbed card
  std::string preview_url{};              // the grabbed card's image
  bool operator==(const DragPayload&) const = default;
};

}  // namespace lumora::app
