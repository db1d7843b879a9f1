// The grid's columns, the height estimate against the real layout, the render band and the
// release of decoded images that left it, as the frame's bookkeeping asks for it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "grid/grid_fixture.hpp"
#include "lumora/app/commands/root_view.hpp"

namespace lumora::app {
namespace {

using testing::GridFixture;
using testing::listed_photos;
using testing::preview_url;
using ui::GridColumns;

TEST(GridColumns, FollowTheWindowWidthWithInclusiveBounds) {
  struct Row {
    float width;
    GridColumns columns;
  };
  const Row rows[] = {
      {2560, {7, 0.14f}},
      {1800, {7, 0.14f}},
      {1799.9f, {6, 0.16f}},
      {1500, {6, 0.16f}},
      {1499.9f, {5, 0.20f}},
      {1271, {5, 0.20f}},
      {1270.9f, {4, 0.25f}},
      {1101, {4, 0.25f}},
      {1100.9f, {3, 0.33f}},
      {951, {3, 0.33f}},
      {950.9f, {2, 0.49f}},
      {950, {2, 0.49f}},
      {0, {2, 0.49f}},
      {-5, {2, 0.49f}},
      {std::numeric_limits<float>::quiet_NaN(), {2, 0.49f}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.width);
    EXPECT_EQ(ui::grid_columns(row.width), row.columns);
  }
}

Item photo_with(std::optional<double> ratio, std::optional<std::uint32_t> width = {},
                std::optional<std::uint32_t> height = {}) {
  Item item;
  item.preview_ratio = ratio;
  item.preview_width = width;
  item.preview_height = height;
  return item;
}

TEST(GridEstimate, BeforeTheFirstLayoutTheWindowWidthLessTheSidebarIsUsed) {
  Lumora view;
  EXPECT_NEAR(ui::card_width_estimate(view, {1000, 700}), 254.1f, 1e-3);
  view.core.settings.sidebar_hidden = true;
  EXPECT_NEAR(ui::card_width_estimate(view, {1000, 700}), 323.4f, 1e-3);

  struct Row {
    const char* name;
    Item item;
    float height;
  };
  const Row rows[] = {
      {"ratio 2", photo_with(2.0), 134.05f},
      {"ratio 0 falls back to the dimensions", photo_with(0.0, 400, 200), 134.05f},
      {"no ratio", photo_with(std::nullopt), 114},
      {"a zero dimension is no ratio", photo_with(std::nullopt, 400, 0), 114},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_NEAR(ui::estimated_card_height(row.item, 254.1f), row.height, 1e-3);
  }
  EXPECT_FLOAT_EQ(ui::estimated_card_height(photo_with(1.0), 10), 15) << "never below 1 + 14";
}

// Where a card stands in the columns' coordinates, from its laid-out bounds: "main" has 10 of
// padding, the wrapper 7.
struct Placed {
  float x;
  float top;
  float width;
  float height;
};
Placed placed(GridFixture& grid, std::uint64_t id) {
  const uikit::Bounds main = *grid.window().bounds({"main"});
  const std::optional<uikit::Bounds> card = grid.window().bounds({uikit::id("card", id)});
  EXPECT_TRUE(card) << id;
  if (!card) return {};
  return Placed{
      card->left(),
      card->top() - main.top() - 10 - 7 - grid.view().controls.grid_scroll_handle.offset().y,
      card->size.width, card->size.height};
}

TEST(GridLayout, TheEstimateMatchesTheLaidOutCards) {
  struct Row {
    const char* name;
    uikit::Size window;
    bool sidebar_hidden;
  };
  const Row rows[] = {{"7 columns beside the sidebar", {1900, 900}, false},
                      {"3 columns, no sidebar", {1000, 700}, true},
                      {"2 columns", {900, 700}, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    GridFixture grid(row.window);
    grid.cards = ui::CardsBuilt::All;
    grid.view().core.settings.sidebar_hidden = row.sidebar_hidden;
    grid.state().items = listed_photos(40, [](std::size_t i) -> std::optional<double> {
      if (i % 5 == 4) return std::nullopt;
      if (i % 7 == 6) return 1e-300;  // no positive float: the card keeps only its border
      return 0.5 + static_cast<double>(i % 4) * 0.6;
    });
    grid.frame();
    grid.frame();  // now with the bounds of "main"
    const ui::GridColumns columns = ui::grid_columns(row.window.width);
    const float card_width = ui::card_width_estimate(grid.view(), row.window);
    std::vector<float> running(columns.count, 40.f);
    for (std::size_t i = 0; i < grid.state().items.size(); ++i) {
      const Item& item = grid.state().items[i];
      SCOPED_TRACE(item.id);
      const Placed card = placed(grid, item.id);
      const float estimate = ui::estimated_card_height(item, card_width);
      EXPECT_NEAR(card.width, card_width - 14, 0.01);
      EXPECT_NEAR(card.top, running[i % columns.count], 0.05);
      EXPECT_NEAR(card.height + 14, estimate, 0.05);
      running[i % columns.count] += estimate;
    }
  }
}

TEST(GridLayout, PhotosGoRoundRobinWhateverTheirHeights) {
  GridFixture grid({1000, 700});  // 3 columns
  grid.cards = ui::CardsBuilt::All;
  // The first photo is very tall and the second very flat: a shortest-column rule would
  // put the next ones elsewhere.
  grid.state().items = listed_photos(8, [](std::size_t i) -> std::optional<double> {
    if (i == 0) return 0.1;
    if (i == 1) return 10.0;
    return 1.0;
  });
  grid.frame();
  const float first = placed(grid, 1).x;
  const float second = placed(grid, 2).x;
  const float third = placed(grid, 3).x;
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  for (std::uint64_t id : {4u, 7u}) EXPECT_EQ(placed(grid, id).x, first) << id;
  for (std::uint64_t id : {5u, 8u}) EXPECT_EQ(placed(grid, id).x, second) << id;
  EXPECT_EQ(placed(grid, 6).x, third);
}

TEST(RenderBand, RunsOneAndAHalfViewportsEitherSideWithInclusiveEdges) {
  const ui::RenderBand band = ui::render_band(800, -1000);
  EXPECT_FLOAT_EQ(band.lower, -200);
  EXPECT_FLOAT_EQ(band.upper, 3000);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Row {
    const char* name;
    float top;
    float bottom;
    bool inside;
  };
  const Row rows[] = {{"bottom on the lower edge", -400, -200, true},
                      {"bottom just above it", -400, -200.01f, false},
                      {"top on the upper edge", 3000, 3100, true},
                      {"top just below it", 3000.01f, 3100, false},
                      {"across the whole band", -5000, 9000, true},
                      {"top not a number", nan, 100, false},
                      {"bottom not a number", 100, nan, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(band.contains(row.top, row.bottom), row.inside);
  }
}

// A frame finds the band's cards column by column in the plan of the list: they must be the
// cards the band contains one by one, on its edges, past huge and flat cards and without a
// width.
TEST(RenderBand, ItsCardsInEachColumnAreTheOnesItContains) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Ratios {
    const char* name;
    std::function<std::optional<double>(std::size_t)> of;
  };
  const Ratios kinds[] = {
      {"landscape", [](std::size_t) { return 1.5; }},
      {"mixed, some missing",
       [](std::size_t i) -> std::optional<double> {
         if (i % 7 == 3) return std::nullopt;
         return 0.4 + static_cast<double>(i % 11) * 0.23;
       }},
      {"flat, tiny and infinite", [](std::size_t i) -> std::optional<double> {
         const double ratios[] = {1e-300, 1e-40, std::numeric_limits<double>::infinity(), 0.75};
         return ratios[i % 4];
       }}};
  for (const Ratios& kind : kinds) {
    for (const GridColumns columns : {GridColumns{2, 0.49f}, GridColumns{7, 0.14f}}) {
      for (const float card_width : {254.1f, 180.f, nan}) {
        const std::vector<Item> items = listed_photos(301, kind.of);
        const std::shared_ptr<const CardPlan> plan = plan_cards(items, 1, 1, columns, card_width);
        // Bands from the top, in the middle and past the end, and two whose edges lie exactly
        // on a card's bottom and another's top.
        std::vector<ui::RenderBand> bands = {ui::render_band(800, 0), ui::render_band(800, -9000),
                                             ui::render_band(800, -1e9f), ui::render_band(nan, 0)};
        bands.push_back({.lower = plan->bottoms[40], .upper = plan->tops[120]});
        for (const ui::RenderBand& band : bands) {
          SCOPED_TRACE(std::string(kind.name) + ", " + std::to_string(columns.count) +
                       " columns, " + std::to_string(card_width) + " wide, band from " +
                       std::to_string(band.lower));
          const BandCards cards = band_cards(*plan, band);
          for (std::size_t i = 0; i < items.size(); ++i) {
            ASSERT_EQ(cards.contains(i), band.contains(plan->tops[i], plan->bottoms[i])) << i;
          }
        }
      }
    }
  }
}

// The plan of the cards is kept from frame to frame while nothing changes; a message applied
// may have changed the list, even in place, and the next frame plans it again.
TEST(GridBand, AMessageAppliedPlansTheCardsAgain) {
  GridFixture grid({1000, 800});
  grid.state().items = listed_photos(600);
  grid.frame();
  grid.frame();
  const std::shared_ptr<const CardPlan> kept = grid.view().frame.card_plan;
  grid.scroll_to(-3000);
  EXPECT_EQ(grid.view().frame.card_plan, kept) << "scrolling keeps the plan";

  grid.state().items[0].preview_ratio = 0.25;  // the first card four times as high as wide
  grid.t.send(msg::ToastFading{12345});
  grid.frame();
  ASSERT_NE(grid.view().frame.card_plan, nullptr);
  EXPECT_FLOAT_EQ(grid.view().frame.card_plan->ratios[0], 0.25f);
  // The first column is the highest now, by the first card's new height.
  GridFixture fresh({1000, 800});
  fresh.state().items = grid.state().items;
  fresh.frame();
  fresh.frame();
  fresh.scroll_to(-3000);
  EXPECT_EQ(grid.view().controls.grid_scroll_handle.max_offset(),
            fresh.view().controls.grid_scroll_handle.max_offset());
}

// The URLs the frames asked to release, in order.
std::vector<std::string> released(const std::vector<Step>& steps) {
  std::vector<std::string> urls;
  for (const step::ReleaseImages& release : testing::steps_of<step::ReleaseImages>(steps)) {
    urls.insert(urls.end(), release.urls.begin(), release.urls.end());
  }
  return urls;
}

bool contains(const std::vector<std::string>& urls, const std::string& url) {
  return std::find(urls.begin(), urls.end(), url) != urls.end();
}

bool has_image(GridFixture& grid, std::uint64_t id) {
  const uikit::Element* card = grid.window().element({uikit::id("card", id)});
  return card && card->first_child() && card->first_child()->kind() == uikit::ElementKind::Img;
}

TEST(GridBand, ImagesLeaveTheCacheWithTheirCardsAndComeBackWithThem) {
  GridFixture grid({1000, 800});
  grid.state().items = listed_photos(600);
  grid.frame();
  grid.frame();
  ASSERT_TRUE(grid.decoded(preview_url(1)));
  ASSERT_TRUE(has_image(grid, 1));
  EXPECT_FALSE(has_image(grid, 600)) << "the end of the list is far below the band";
  EXPECT_FALSE(grid.cached(preview_url(600)));
  EXPECT_TRUE(released(grid.steps()).empty());

  grid.scroll_to(-30000);
  EXPECT_TRUE(contains(released(grid.steps()), preview_url(1))) << "let go on leaving the band";
  EXPECT_FALSE(grid.cached(preview_url(1))) << "released after leaving the band";
  EXPECT_FALSE(has_image(grid, 1));
  EXPECT_EQ(grid.view().frame.band_image_urls.count(preview_url(1)), 0u);
  // What the viewport shows is in the band and decoded.
  std::size_t shown = 0;
  for (const Item& item : grid.state().items) {
    const auto visible = grid.window().visible_bounds({uikit::id("card", item.id)});
    if (!visible || visible->size.height <= 0) continue;
    ++shown;
    EXPECT_TRUE(grid.decoded(item.preview_url)) << item.id;
    EXPECT_EQ(grid.view().frame.band_image_urls.count(item.preview_url), 1u) << item.id;
  }
  EXPECT_GT(shown, 0u);
  // Every decoded image belongs to the band.
  for (const Item& item : grid.state().items) {
    if (grid.cached(item.preview_url)) {
      EXPECT_EQ(grid.view().frame.band_image_urls.count(item.preview_url), 1u) << item.id;
    }
  }

  grid.pictures.asked.clear();
  grid.scroll_to(0);
  EXPECT_TRUE(has_image(grid, 1));
  EXPECT_TRUE(grid.decoded(preview_url(1)));
  EXPECT_NE(std::find(grid.pictures.asked.begin(), grid.pictures.asked.end(), preview_url(1)),
            grid.pictures.asked.end())
      << "asked for again";
}

TEST(GridBand, AUrlSharedByTwoCardsIsReleasedOnlyWhenBothHaveLeft) {
  GridFixture grid({1000, 800});  // 3 columns
  grid.cards = ui::CardsBuilt::All;
  auto items = listed_photos(600);
  const std::string shared = items[0].preview_url;
  items[297].preview_url = shared;  // the first column, far down
  grid.state().items = items;
  grid.frame();
  grid.frame();
  EXPECT_EQ(grid.view().frame.band_image_urls.count(shared), 1u);
  std::set<std::string> distinct;
  for (std::size_t i = 0; i < 30; ++i) distinct.insert(items[i].preview_url);
  EXPECT_TRUE(std::includes(grid.view().frame.band_image_urls.begin(),
                            grid.view().frame.band_image_urls.end(), distinct.begin(),
                            distinct.end()));

  // Card 298 (index 297) is the 100th card of the first column: scroll it into view, far
  // below the first card.
  const float card_top = placed(grid, 298).top;
  grid.scroll_to(-(card_top - 100));
  ASSERT_TRUE(has_image(grid, 298));
  ASSERT_FALSE(has_image(grid, 1));
  EXPECT_FALSE(contains(released(grid.steps()), shared));
  EXPECT_TRUE(grid.decoded(shared)) << "the other card still shows it";

  grid.scroll_to(-(card_top + 5000));
  EXPECT_TRUE(contains(released(grid.steps()), shared));
  EXPECT_FALSE(grid.cached(shared));
}

TEST(GridBand, AnEmptyListReleasesTheOldBandAndTheItemViewsUrls) {
  GridFixture grid({1000, 800});
  grid.state().items = listed_photos(6);
  grid.frame();
  ASSERT_TRUE(grid.decoded(preview_url(1)));
  grid.view().frame.opened_item_image_urls = {"https://img.test/full/1.jpg"};
  grid.state().items.clear();
  (void)grid.steps();
  grid.frame();
  const std::vector<std::string> let_go = released(grid.steps());
  for (std::uint64_t id = 1; id <= 6; ++id) {
    EXPECT_TRUE(contains(let_go, preview_url(id))) << id;
    EXPECT_FALSE(grid.cached(preview_url(id))) << id;
  }
  EXPECT_TRUE(grid.view().frame.band_image_urls.empty());
  EXPECT_TRUE(grid.view().frame.opened_item_image_urls.empty());
  // The columns row still holds its three (empty) columns.
  const uikit::Element* main = grid.window().element({"main"});
  ASSERT_NE(main, nullptr);
  const uikit::Element* row = main->first_child()->next_sibling();
  ASSERT_NE(row, nullptr);
  std::size_t columns = 0;
  for (const uikit::Element* c = row->first_child(); c; c = c->next_sibling()) {
    EXPECT_EQ(c->first_child(), nullptr);
    ++columns;
  }
  EXPECT_EQ(columns, 3u);
}

// The program's executor runs the bookkeeping's releases on the window's image cache.
TEST(ReleaseImages, DropsAnyEntryAndSkipsWhatIsNotThere) {
  GridFixture grid({1000, 800}, nullptr, {.jobs = testing::Jobs::OnRuntime});
  grid.frame();
  const std::string url = "https://img.test/elsewhere.jpg";
  const auto release = [&] {
    run_on_view(grid.view(), testing::effects_of(step::ReleaseImages{{url}}));
  };
  (void)grid.cache.request(uikit::image_source(url));  // loading: its decode is not in yet
  ASSERT_TRUE(grid.cached(url));
  release();
  EXPECT_FALSE(grid.cached(url));
  grid.image_ui.run_pending();
  EXPECT_FALSE(grid.cached(url)) << "a late decode belongs to no entry";
  release();  // nothing held: nothing happens

  (void)grid.cache.request(uikit::image_source(url));
  grid.image_ui.run_pending();
  ASSERT_TRUE(grid.decoded(url));
  const uikit::ImageEntry* entry = grid.cache.find(uikit::image_source(url));
  (void)grid.cache.texture(*entry->image, uikit::TextureShape{.box = QSize(40, 30)});
  const std::size_t textures = grid.cache.texture_count();
  release();
  EXPECT_FALSE(grid.cached(url));
  EXPECT_EQ(grid.cache.texture_count(), textures - 1) << "its texture went with it";
}

}  // namespace
}  // namespace lumora::app
