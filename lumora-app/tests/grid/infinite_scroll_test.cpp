// Paging while scrolling: the frame's bookkeeping asks for the next page once the grid is
// scrolled near its end, pauses after a failed page, and what holds paging back. The pages are
// answered as the request job would answer them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grid/grid_fixture.hpp"
#include "lumora/app/commands/update.hpp"
#include "ui/view_steps.hpp"

namespace lumora::app {
namespace {

using testing::GridFixture;
using testing::listed_photos;
using testing::listings;

constexpr const char* listing_url = "https://api.test/api/v2/items.json?page=1";

// Photos first..first+count-1, as a later page of the feed lists them.
std::vector<Item> photos_from(std::uint64_t first, std::size_t count) {
  std::vector<Item> items = listed_photos(count);
  for (Item& item : items) {
    item.id += first - 1;
    item.preview_url = testing::preview_url(item.id);
  }
  return items;
}

// The first page of the feed listed in the grid, its length recorded and measured once.
void list_first_page(GridFixture& grid) {
  AppState& state = grid.state();
  state.items = listed_photos(30);
  state.has_more = true;
  state.listing_url = listing_url;
  grid.frame();
  grid.frame();
}

void scroll_to_the_end(GridFixture& grid) {
  grid.scroll_to(-grid.view().controls.grid_scroll_handle.max_offset().height);
}

// The one next page asked for since the last look, with its page number.
::testing::AssertionResult asked_for_page(GridFixture& grid, int page, LoadItems* asked) {
  const std::vector<LoadItems> pages = listings(grid.steps());
  if (pages.size() != 1) return ::testing::AssertionFailure() << pages.size() << " listings";
  if (!pages[0].append) return ::testing::AssertionFailure() << "not a next page";
  const std::optional<std::string> number = testing::listing_param(pages[0], "page");
  if (number != std::to_string(page)) {
    return ::testing::AssertionFailure() << "page " << number.value_or("none");
  }
  *asked = pages[0];
  return ::testing::AssertionSuccess();
}

TEST(InfiniteScroll, ScrollingToTheEndFetchesTheNextPageOnce) {
  GridFixture grid({1000, 800});
  Lumora& view = grid.view();
  list_first_page(grid);
  ASSERT_GT(view.controls.grid_scroll_handle.max_offset().height, 800)
      << "more than a viewport to go";
  EXPECT_TRUE(listings(grid.steps()).empty()) << "the top of the list asks for nothing";

  scroll_to_the_end(grid);
  EXPECT_TRUE(view.core.state.loading_more);
  for (int i = 0; i < 5; ++i) grid.frame();  // while it loads, nothing more
  LoadItems page;
  ASSERT_TRUE(asked_for_page(grid, 2, &page));
  grid.t.send(testing::page_answer(page, photos_from(31, 30)));
  EXPECT_FALSE(view.core.state.loading_more);
  EXPECT_EQ(view.core.state.items.size(), 60u);
  for (int i = 0; i < 5; ++i) grid.frame();  // the same offset is far from the new end
  EXPECT_TRUE(listings(grid.steps()).empty());

  scroll_to_the_end(grid);
  ASSERT_TRUE(asked_for_page(grid, 3, &page));
  grid.t.send(testing::page_answer(page, photos_from(61, 30)));
  EXPECT_EQ(view.core.state.items.size(), 90u);
}

TEST(InfiniteScroll, AFailedPageWaitsForAnotherScroll) {
  GridFixture grid({1000, 800});
  Lumora& view = grid.view();
  list_first_page(grid);
  scroll_to_the_end(grid);
  LoadItems page;
  ASSERT_TRUE(asked_for_page(grid, 2, &page));
  grid.t.send(testing::failed_answer(page));
  ASSERT_EQ(view.core.state.items.size(), 30u);
  for (int i = 0; i < 10; ++i) grid.frame();
  EXPECT_TRUE(listings(grid.steps()).empty()) << "not again from the same place";
  EXPECT_FALSE(view.core.state.loading_more);

  // The user scrolls a little.
  grid.scroll_to(view.controls.grid_scroll_handle.offset().y + 5);
  ASSERT_TRUE(asked_for_page(grid, 2, &page));
  grid.t.send(testing::page_answer(page, photos_from(31, 30)));
  EXPECT_EQ(view.core.state.items.size(), 60u);
}

TEST(InfiniteScroll, BusyFlagsAnOpenPhotoOrAShortListHoldPagingBack) {
  struct Row {
    const char* name;
    void (*set_up)(AppState&);
    std::size_t recorded;  // by the first render
    bool asks;
  };
  const Row rows[] = {
      {"nothing in the way", [](AppState&) {}, 30, true},
      {"a new list is loading", [](AppState& s) { s.loading = true; }, 0, false},
      {"a next page is loading", [](AppState& s) { s.loading_more = true; }, 0, false},
      {"no more pages", [](AppState& s) { s.has_more = false; }, 0, false},
      {"a photo is open", [](AppState& s) { s.opened_item = s.items[0]; }, 0, false},
      {"fewer than a page", [](AppState& s) { s.items.pop_back(); }, 29, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Seven columns of wide photos: the list does not fill the viewport, so there is nothing
    // to scroll and the end is in view from the start.
    GridFixture grid({1800, 900});
    Lumora& view = grid.view();
    AppState& state = view.core.state;
    state.items = listed_photos(30, [](std::size_t) { return 4.0; });
    state.has_more = true;
    state.listing_url = listing_url;
    row.set_up(state);
    const AppState before = state;

    EXPECT_FALSE(view.controls.grid_scroll_handle.bounds().size.height > 0);
    // Never laid out: only the count is recorded, nor measured at height 0.
    const ShellEffects first = prepare_frame(view, {1800, 900});
    const ShellEffects second = prepare_frame(view, {1800, 900});
    EXPECT_EQ(state, before);
    EXPECT_TRUE(listings(first.steps).empty());
    EXPECT_TRUE(listings(second.steps).empty());

    view.frame.last_seen_item_count = 0;
    grid.frame();
    EXPECT_EQ(state, before) << "the first render only records the new count";
    EXPECT_EQ(view.frame.last_seen_item_count, row.recorded);
    grid.frame();
    EXPECT_EQ(view.controls.grid_scroll_handle.max_offset().height, 0);
    EXPECT_EQ(state.loading_more, row.asks || before.loading_more);
    EXPECT_EQ(state.page, row.asks ? 2u : 1u);
    EXPECT_EQ(listings(grid.steps()).size(), row.asks ? 1u : 0u);
  }
}

}  // namespace
}  // namespace lumora::app
