#pragma once

// The collage of a mood board: a masonry of equal-width columns, each photo keeping its
// aspect ratio and dropping into the lowest column.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace lumora {

struct PhotoSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const PhotoSize&) const = default;
};

struct TileRect {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const TileRect&) const = default;
};

// The canvas is measured in 64 bits so that a huge board can be refused rather than wrap to a
// small one; positions that would not fit in 32 bits saturate (such a canvas is never drawn).
struct BoardLayout {
  std::vector<TileRect> tiles{};  // one per photo size, in order
  std::uint64_t canvas_width = 0;
  std::uint64_t canvas_height = 0;
  bool operator==(const BoardLayout&) const = default;
};

// The board's constants.
inline constexpr std::uint32_t board_column_width = 560;
inline constexpr std::uint32_t board_gap = 24;
inline constexpr std::uint32_t board_padding = 48;

// ceil(sqrt(photos)) clamped to 2..5.
std::size_t board_column_count(std::size_t photo_count);

BoardLayout layout_board(std::span<const PhotoSize> sizes, std::size_t column_count,
                         std::uint32_t column_width, std::uint32_t gap, std::uint32_t padding);

// The placement loop: appends one tile per size and grows the column heights in place.
void place_board_tiles(std::span<const PhotoSize> sizes, std::uint32_t column_width,
                       std::span<std::uint64_t> column_heights, std::uint32_t gap,
                       std::uint32_t padding, std::vector<TileRect>& tiles);

std::vector<TileRect> collect_board_tiles(std::span<const PhotoSize> sizes,
                                          std::uint32_t column_width,
                                          std::span<std::uint64_t> column_heights,
                                          std::uint32_t gap, std::uint32_t padding);

}  // namespace lumora
