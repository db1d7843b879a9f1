#include "lumora/app/app/palette_hand_back.hpp"

#include <utility>

namespace lumora::app {

void await_preview_palette(net::JoinHandle<Result<Palette>> job, const HandBack<Lumora>& hand_back,
                           std::uint64_t photo_id) {
  hand_back.await(std::move(job), [photo_id](Lumora& view, Result<Result<Palette>> outcome) {
    if (!outcome.has_value() || !outcome->has_value()) return;
    store_opened_item_palette(view, std::move(**outcome), photo_id);
  });
}

void store_opened_item_palette(Lumora& view, Palette palette, std::uint64_t photo_id) {
  // Another photo was opened since this job started: its own job fills the swatches.
  if (view.opened_item_palette.owner != photo_id) return;
  view.opened_item_palette.colors = std::move(palette);
  notify(view);
}

}  // namespace lumora::app
