#pragma once

// The opened photo's palette comes back from its job to the root view, and is kept only while
// that photo is still the palette's owner: a slow answer for an earlier photo never
// overwrites the colours of a later one.

#include <cstdint>
#include <vector>

#include "lumora/api/net/runtime.hpp"
#include "lumora/app/app/lumora.hpp"
#include "lumora/core/palette/palette.hpp"

namespace lumora::app {

using Palette = std::vector<PaletteColor>;

// Every failure (the job's error, an abnormal end, a view that is gone) leaves the swatches
// as they are, without a message.
void await_preview_palette(net::JoinHandle<Result<Palette>> job, const HandBack<Lumora>& hand_back,
                           std::uint64_t photo_id);

// Stores the colours and re-renders when `photo_id` still owns the palette; else drops them.
void store_opened_item_palette(Lumora& view, Palette palette, std::uint64_t photo_id);

}  // namespace lumora::app
