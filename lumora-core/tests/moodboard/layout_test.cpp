/*
 * Checks how photos are packed into columns of equal width and how large the canvas becomes. Table
 * rows go through board_of, which derives the column count from the number of photos and takes the
 * shared width, gap and padding; two tests call layout_board directly to choose the column count
 * themselves. Expected numbers are written out as literals, so changing a shared constant makes
 * rows fail.
 */
#include "lumora/core/moodboard/layout.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace lumora {

// gtest finds this printer by argument-dependent lookup, so it has to stay in the namespace of
// TileRect; inside the unnamed namespace below it would not be found and failures would lose the
// readable form.
void PrintTo(const TileRect& t, std::ostream* os) {
  *os << "(" << t.x << ", " << t.y << ") " << t.width << "x" << t.height;
}

namespace {

BoardLayout board_of(const std::vector<PhotoSize>& sizes) {
  return layout_board(sizes, board_column_count(sizes.size()), board_column_width, board_gap,
                      board_padding);
}

TEST(BoardColumnCount, GrowsWithTheSquareRootBetweenTwoAndFive) {
  struct Row {
    std::size_t photos;
    std::size_t columns;
  };
  // The expected count is the square root rounded up, then held between 2 and 5: 10 photos give
  // 3.16, hence 4, and 1000 give 31.6, hence 5. Pairs such as 9 and 10 or 16 and 17 sit on either
  // side of a step.
  const Row rows[] = {{0, 2},  {1, 2},  {4, 2},  {5, 3},  {9, 3},   {10, 4},
                      {16, 4}, {17, 5}, {25, 5}, {26, 5}, {1000, 5}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.photos);
    EXPECT_EQ(board_column_count(row.photos), row.columns);
  }
}

TEST(LayoutBoard, PlacesEachPhotoInTheLowestColumn) {
  struct Row {
    const char* name;
    std::vector<PhotoSize> sizes;
    BoardLayout expected;
  };
  // In the three-photo row the left column is next free at 48 + 373 + 24 = 445 and the right one
  // at 48 + 420 + 24 = 492, so the third photo goes left. The canvas ends at 445 + 300 + 48 = 793,
  // with no gap after the last tile. In the rounding row 560 * 5 / 1120 = 2.5 becomes 3.
  const Row rows[] = {
      {"no photos", {}, {.tiles = {}, .canvas_width = 1240, .canvas_height = 96}},
      {"one landscape preview",
       {{560, 373}},
       {.tiles = {{48, 48, 560, 373}}, .canvas_width = 1240, .canvas_height = 469}},
      {"three photos in two columns",
       {{560, 373}, {560, 420}, {560, 300}},
       {.tiles = {{48, 48, 560, 373}, {632, 48, 560, 420}, {48, 445, 560, 300}},
        .canvas_width = 1240,
        .canvas_height = 793}},
      // Equal columns go left; the second photo goes right whatever its height.
      {"ties go to the left column",
       {{560, 100}, {560, 10}, {560, 90}, {560, 5}},
       {.tiles = {{48, 48, 560, 100}, {632, 48, 560, 10}, {632, 82, 560, 90}, {48, 172, 560, 5}},
        .canvas_width = 1240,
        .canvas_height = 225}},
      {"heights round half away from zero, at least 1; width 0 is square",
       {{1120, 5}, {1120, 1}, {2000, 1}, {0, 7}},
       {.tiles = {{48, 48, 560, 3}, {632, 48, 560, 1}, {632, 73, 560, 1}, {48, 75, 560, 560}},
        .canvas_width = 1240,
        .canvas_height = 683}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(board_of(row.sizes), row.expected);
  }
}

TEST(LayoutBoard, ColumnPositionsAndCanvasWidths) {
  const std::vector<PhotoSize> sizes(17, PhotoSize{560, 560});
  const BoardLayout layout = board_of(sizes);
  ASSERT_EQ(layout.tiles.size(), 17u);
  const std::uint32_t xs[] = {48, 632, 1216, 1800, 2384};
  // Five empty columns tie, so the first five tiles go from left to right and show each column's
  // x, which grows by 560 + 24 = 584.
  for (std::size_t c = 0; c < 5; ++c) EXPECT_EQ(layout.tiles[c].x, xs[c]);
  EXPECT_EQ(layout.canvas_width, 2992u);

  // Column count 0 is taken as 1.
  const std::uint64_t widths[] = {656, 656, 1240, 1824, 2408, 2992};
  for (std::size_t columns = 0; columns <= 5; ++columns) {
    SCOPED_TRACE(columns);
    // The width is two paddings, the columns and the gaps between them: 2 * 48 + 3 * 560 + 2 * 24
    // = 1824 for three columns. An empty board still gets its full width.
    EXPECT_EQ(layout_board({}, columns, 560, 24, 48).canvas_width, widths[columns]);
  }
}

TEST(LayoutBoard, AHugeBoardIsMeasuredWithoutWrapping) {
  // Two tiles of 4294967295 rows each would wrap a 32-bit column height back to a small one.
  const std::vector<PhotoSize> sizes = {{1, 4294967295u}, {1, 4294967295u}, {1, 4294967295u}};
  const BoardLayout layout = layout_board(sizes, 2, 560, 24, 48);
  EXPECT_GT(layout.canvas_height, std::uint64_t{4294967295u});
  EXPECT_EQ(layout.tiles[2].y, 4294967295u);  // saturated: never drawn, the canvas is refused
}

}  // namespace
}  // namespace lumora
