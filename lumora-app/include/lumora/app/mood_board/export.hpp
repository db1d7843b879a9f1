#pragma once

// The mood-board export: fetch each photo's preview (image cache first), keep its bytes in the
// board folder, decode and fit it, lay the board out, paint "board.png" and write
// "board.html" and "credits.txt". Photos that cannot be fetched or decoded are skipped and
// counted; any file that cannot be written ends the export with that error.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "lumora/api/client/records.hpp"
#include "lumora/api/net/http.hpp"
#include "lumora/api/result.hpp"
#include "lumora/app/http/image_cache.hpp"
#include "lumora/app/imaging/rgba_image.hpp"
#include "lumora/core/moodboard/layout.hpp"
#include "lumora/core/records/item_helpers.hpp"

namespace lumora::app::mood_board {

struct MoodBoardResult {
  std::filesystem::path html_path{};  // "board.html" in the board folder
  std::size_t photos = 0;             // on the board
  std::size_t skipped = 0;            // not fetched or not decodable
  bool operator==(const MoodBoardResult&) const = default;
};

using BoardInput = std::vector<std::pair<Item, ItemCredit>>;  // in board order

inline constexpr std::uint32_t decode_box_width = 560;
inline constexpr std::uint32_t decode_box_height = 2240;
inline constexpr std::uint32_t canvas_colour = 0xf4f4f4ff;  // RGBA, the page's background
// The collage is allocated whole; a board past this many bytes is refused before allocating.
inline constexpr std::uint64_t max_canvas_bytes = std::uint64_t{1} << 30;

// Blocking: decodes and fits the photo into 560 x 2240 (small ones are enlarged).
Result<imaging::RgbaImage> decode_board_photo(std::string bytes);

// Blocking: paints the tiles over the grey canvas and saves it as PNG. Fails without
// allocating when the canvas would pass max_canvas_bytes.
Result<void> render_board_png(std::vector<imaging::RgbaImage> photos, std::vector<TileRect> tiles,
                              std::uint64_t canvas_width, std::uint64_t canvas_height,
                              std::filesystem::path path);

// A task for the network runtime. The error's text is the failure's own message.
net::Task<Result<MoodBoardResult>> write_mood_board(std::filesystem::path board_folder,
                                                    std::string title, BoardInput photos,
                                                    net::HttpClient download_client,
                                                    http::CacheFolder image_cache_folder);

}  // namespace lumora::app::mood_board
