/*
 * Arranges photos of mixed shapes into columns of equal width, with each photo going to the column
 * that is shortest so far. One array of running column heights ties the steps together:
 * layout_board creates it, place_board_tiles reads and advances it for each tile, and layout_board
 * then takes the canvas height from what is left in it. Sums are kept in 64 bits and cut to 32
 * only when a tile is stored.
 */
#include "lumora/core/moodboard/layout.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumora {

namespace {

constexpr std::uint64_t u32_max = std::numeric_limits<std::uint32_t>::max();

std::uint32_t saturate(std::uint64_t value) {
  return static_cast<std::uint32_t>(std::min(value, u32_max));
}

// Scales the photo to the column width and keeps its proportions: a 300 by 200 photo in a 200 wide
// column gets round(133.33) = 133. A zero width would divide by zero, so such a photo becomes a
// square. The clamp gives even an extremely flat photo one row.
std::uint32_t tile_height(PhotoSize size, std::uint32_t column_width) {
  if (size.width == 0) return column_width;
  const double height =
      std::round(static_cast<double>(column_width) * static_cast<double>(size.height) /
                 static_cast<double>(size.width));
  return static_cast<std::uint32_t>(std::clamp(height, 1.0, static_cast<double>(u32_max)));
}

}  // namespace

// Takes the rounded-up square root, held between 2 and 5: 10 photos give 4 columns, no photos give
// 2, and 17 or more give 5.
std::size_t board_column_count(std::size_t photo_count) {
  const double root = std::ceil(std::sqrt(static_cast<double>(photo_count)));
  return std::clamp<std::size_t>(static_cast<std::size_t>(root), 2, 5);
}

// Needs at least one column height, because column 0 is read without a check. Each height is the y
// at which the next tile of that column starts, so it already includes the gap below the previous
// tile.
void place_board_tiles(std::span<const PhotoSize> sizes, std::uint32_t column_width,
                       std::span<std::uint64_t> column_heights, std::uint32_t gap,
                       std::uint32_t padding, std::vector<TileRect>& tiles) {
  for (const PhotoSize size : sizes) {
    const std::uint32_t height = tile_height(size, column_width);
    std::size_t column = 0;
    for (std::size_t c = 1; c < column_heights.size(); ++c) {
      // The strict comparison sends ties to the leftmost column, so the first row fills from left
      // to right.
      if (column_heights[c] < column_heights[column]) column = c;
    }
    // Widening before the addition keeps width plus gap from wrapping at 32 bits. Column 2 with
    // width 200, gap 10 and padding 20 starts at 2 * 210 + 20 = 440.
    const std::uint64_t x = std::uint64_t{column} * (std::uint64_t{column_width} + gap) + padding;
    tiles.push_back(TileRect{.x = saturate(x),
                             .y = saturate(column_heights[column]),
                             .width = column_width,
                             .height = height});
    column_heights[column] += std::uint64_t{height} + gap;
  }
}

std::vector<TileRect> collect_board_tiles(std::span<const PhotoSize> sizes,
                                          std::uint32_t column_width,
                                          std::span<std::uint64_t> column_heights,
                                          std::uint32_t gap, std::uint32_t padding) {
  std::vector<TileRect> tiles;
  tiles.reserve(sizes.size());
  place_board_tiles(sizes, column_width, column_heights, gap, padding, tiles);
  return tiles;
}

BoardLayout layout_board(std::span<const PhotoSize> sizes, std::size_t column_count,
                         std::uint32_t column_width, std::uint32_t gap, std::uint32_t padding) {
  const std::uint64_t columns = std::max<std::size_t>(column_count, 1);
  std::vector<std::uint64_t> heights(columns, padding);
  BoardLayout layout;
  layout.tiles = collect_board_tiles(sizes, column_width, heights, gap, padding);
  // Gaps lie only between columns: 3 columns of 200 with gap 10 and padding 20 give 40 + 600 + 20
  // = 660.
  layout.canvas_width = 2 * std::uint64_t{padding} + std::uint64_t{column_width} * columns +
                        std::uint64_t{gap} * (columns - 1);
  if (sizes.empty()) {
    layout.canvas_height = 2 * std::uint64_t{padding};
  } else {
    // The last gap of the tallest column is taken back and the bottom padding added.
    layout.canvas_height = padding + *std::max_element(heights.begin(), heights.end()) - gap;
  }
  return layout;
}

}  // namespace lumora
