#include "lumora/app/app/palette_hand_back.hpp"

#include <utility>

namespace lumora::app {

void store_opened_item_palette(Lumora& view, Palette palette, std::uint64_t photo_id) {
  // Another photo was opened since this job started: its own job fills the swatches.
  if (view.opened_item_palette.owner != photo_id) return;
  view.opened_item_palette.colors = std::move(palette);
  notify(view);
}

}  // namespace lumora::app
