// Paging while scrolling, against the fake photo service on loopback: the next page once the
// grid is scrolled near its end, the pause after a failed page, and what holds paging back.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "fake_service/fake_service.hpp"
#include "fake_service/library.hpp"
#include "grid/grid_fixture.hpp"
#include "lumora/app/app/effects_executor.hpp"
#include "lumora/core/state/operations.hpp"
#include "lumora/core/updates/release_check.hpp"

namespace lumora::app {
namespace {

using testing::GridFixture;
using testing::listed_photos;
using testing::Paging;
using testing::pump_until;

// The service's general feed, whose later pages can be made to fail.
struct PagedFeed {
  fake_service::PhotoLibrary library{fake_service::PhotoServiceConfig{.photo_count = 150}};
  std::atomic<bool> later_pages_fail{false};
  std::unique_ptr<fake_service::FakeService> server = fake_service::FakeService::start();

  PagedFeed() {
    server->route("GET", "/api/v2/items.json", [this](const fake_service::RecordedRequest& r) {
      const fake_service::ServiceRequest request = fake_service::parse_request(r.method, r.target);
      if (later_pages_fail && request.param("page").value_or("1") != "1") {
        return fake_service::Reply{.status = 500, .body = "{}"};
      }
      const fake_service::ServiceReply reply = library.handle(request, server->base_url());
      return fake_service::Reply{
          .status = reply.status, .content_type = reply.content_type, .body = reply.body};
    });
  }

  std::size_t asked_for_page(int page) const {
    std::size_t asked = 0;
    for (const auto& request : server->requests()) {
      const auto parsed = fake_service::parse_request(request.method, request.target);
      if (parsed.param("page").value_or("1") == std::to_string(page)) ++asked;
    }
    return asked;
  }
};

ApiClient client_for(const std::string& base_url) {
  auto client = new_api_client_with_base(base_url, app_user_agent());
  EXPECT_TRUE(client.has_value());
  return *client;
}

// The first page of the feed listed in the grid, its length recorded and measured once.
void list_first_page(GridFixture& grid, const PagedFeed& feed) {
  Lumora& view = grid.view();
  view.api_client = client_for(feed.server->base_url());
  run_effects(view, show_all(view.state));
  ASSERT_TRUE(pump_until(*grid.bare.executor, [&] { return !view.state.loading; }));
  ASSERT_EQ(view.state.items.size(), 30u);
  ASSERT_TRUE(view.state.has_more);
  grid.frame();
  grid.frame();
}

void scroll_to_the_end(GridFixture& grid) {
  grid.scroll_to(-grid.view().grid_scroll_handle.max_offset().height);
}

TEST(InfiniteScroll, ScrollingToTheEndFetchesTheNextPageOnce) {
  PagedFeed feed;
  GridFixture grid({1000, 800}, Paging::On);
  Lumora& view = grid.view();
  list_first_page(grid, feed);
  ASSERT_GT(view.grid_scroll_handle.max_offset().height, 800) << "more than a viewport to go";
  EXPECT_EQ(feed.asked_for_page(2), 0u) << "the top of the list asks for nothing";

  scroll_to_the_end(grid);
  EXPECT_TRUE(view.state.loading_more);
  for (int i = 0; i < 5; ++i) grid.frame();  // while it loads, nothing more
  ASSERT_TRUE(pump_until(*grid.bare.executor, [&] { return !view.state.loading_more; }));
  EXPECT_EQ(view.state.items.size(), 60u);
  for (int i = 0; i < 5; ++i) grid.frame();  // the same offset is far from the new end
  EXPECT_EQ(feed.asked_for_page(2), 1u);
  EXPECT_EQ(feed.asked_for_page(3), 0u);

  scroll_to_the_end(grid);
  ASSERT_TRUE(pump_until(*grid.bare.executor, [&] { return !view.state.loading_more; }));
  EXPECT_EQ(feed.asked_for_page(3), 1u);
  EXPECT_EQ(view.state.items.size(), 90u);
}

TEST(InfiniteScroll, AFailedPageWaitsForAnotherScroll) {
  PagedFeed feed;
  GridFixture grid({1000, 800}, Paging::On);
  Lumora& view = grid.view();
  list_first_page(grid, feed);
  feed.later_pages_fail = true;
  scroll_to_the_end(grid);
  ASSERT_TRUE(pump_until(*grid.bare.executor, [&] { return !view.state.loading_more; }));
  ASSERT_EQ(view.state.items.size(), 30u);
  ASSERT_EQ(feed.asked_for_page(2), 1u);
  for (int i = 0; i < 10; ++i) grid.frame();
  EXPECT_EQ(feed.asked_for_page(2), 1u) << "not again from the same place";
  EXPECT_FALSE(view.state.loading_more);

  feed.later_pages_fail = false;
  grid.scroll_to(view.grid_scroll_handle.offset().y + 5);  // the user scrolls a little
  ASSERT_TRUE(pump_until(*grid.bare.executor, [&] { return !view.state.loading_more; }));
  EXPECT_EQ(feed.asked_for_page(2), 2u);
  EXPECT_EQ(view.state.items.size(), 60u);
}

// A loopback address where nothing listens: a page asked for fails, and nothing leaves the
// machine.
std::string dead_base_url() {
  auto server = fake_service::FakeService::start();
  EXPECT_NE(server, nullptr);
  return server->base_url();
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
  const std::string dead_url = dead_base_url();
  const ApiClient dead = client_for(dead_url);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Seven columns of wide photos: the list does not fill the viewport, so there is nothing
    // to scroll and the end is in view from the start.
    GridFixture grid({1800, 900}, Paging::On);
    Lumora& view = grid.view();
    view.api_client = dead;
    view.state.items = listed_photos(30, [](std::size_t) { return 4.0; });
    view.state.has_more = true;
    view.state.listing_url = dead_url + "/api/v2/items.json?page=1";
    row.set_up(view.state);
    const AppState before = view.state;

    EXPECT_FALSE(view.grid_scroll_handle.bounds().size.height > 0);
    ui::load_more_if_scrolled_to_end(view);  // never laid out: only the count is recorded
    ui::load_more_if_scrolled_to_end(view);  // nor measured, at height 0
    EXPECT_EQ(view.state, before);

    view.last_seen_item_count = 0;
    grid.frame();
    EXPECT_EQ(view.state, before) << "the first render only records the new count";
    EXPECT_EQ(view.last_seen_item_count, row.recorded);
    grid.frame();
    EXPECT_EQ(view.grid_scroll_handle.max_offset().height, 0);
    EXPECT_EQ(view.state.loading_more, row.asks || before.loading_more);
    EXPECT_EQ(view.state.page, row.asks ? 2u : 1u);
    if (row.asks) {
      ASSERT_TRUE(pump_until(*grid.bare.executor, [&] { return !view.state.loading_more; }));
    }
  }
}

}  // namespace
}  // namespace lumora::app
