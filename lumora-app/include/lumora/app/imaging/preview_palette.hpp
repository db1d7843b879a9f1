#pragma once

// The colour palette of an opened photo, taken from its preview image.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lumora/api/net/http.hpp"
#include "lumora/api/result.hpp"
#include "lumora/app/http/image_cache.hpp"
#include "lumora/app/imaging/color_text.hpp"
#include "lumora/core/palette/palette.hpp"

namespace lumora::app::imaging {

using Palette = std::vector<PaletteColor>;

// The box the preview is fitted into (enlarging small ones) before clustering.
inline constexpr std::uint32_t palette_box = 96;

// Blocking: decode, fit into 96 x 96, extract at most 5 colours. Errors are the decoder's.
Result<Palette> palette_from_image_bytes(std::span<const std::byte> bytes);

// A task for the network runtime: the preview from the image cache when it is there (the
// folder may be null), else one GET with the download client; the status is not looked at,
// an error page fails to decode. Errors: the transfer's, the decoder's, an ended job.
net::Task<Result<Palette>> fetch_preview_task(std::string preview_url,
                                              net::HttpClient download_client,
                                              http::CacheFolder image_cache_folder);

}  // namespace lumora::app::imaging
