// What the grid shows while it has nothing to show or photos are on their way: the empty-state
// text by grid_status, the cover with the spinner below the top bar's strip, and the
// "LOADING" pill at the end of the scrolled photos.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "grid/grid_fixture.hpp"
#include "lumora/app/ui/widgets/theme.hpp"
#include "lumora/core/state/operations.hpp"
#include "support/ui_test_support.hpp"
#include "ui/drawn_tree.hpp"

namespace lumora::app {
namespace {

using testing::DrawnTree;
using testing::GridFixture;

// The grid's outer box in the fixture: the content area right of the 210 sidebar.
constexpr uikit::Bounds outer_box{{210, 0}, {990, 800}};

// The result is opaque, since the colour's own alpha is dropped; comparing it with a frame's pixel
// therefore holds only where the frame was painted opaquely.
QRgb rgb_of(uikit::Rgba color) { return QColor::fromRgbF(color.r, color.g, color.b).rgb(); }

// The outer box's children after "main", described by what they hold.
std::vector<std::string> overlays(const DrawnTree& tree) {
  // The overlays are siblings of "main", so the walk goes up to its parent and keeps the
  // children's order, which the rows' expected lists rely on.
  const int main = tree.find("main");
  std::vector<std::string> out;
  for (const int child : tree.children(tree.at(main).parent)) {
    if (child == main) continue;
    const std::vector<std::string> texts = tree.texts(child);
    const std::vector<std::string> ids = tree.ids(child);
    // A text wins over an id, and a child with neither gives "?", so an unexpected bare box still
    // fails the comparison instead of going unnoticed.
    out.push_back(!texts.empty() ? texts.front() : !ids.empty() ? ids.front() : "?");
  }
  return out;
}

TEST(GridStates, EmptyStateTextByGridStatusAndTheCoverWhileLoading) {
  // Fills the ledger with ids 1 to count but leaves the listed items alone, which tells an empty
  // ledger apart from a search that matches nothing.
  const auto entries = [](Lumora& v, std::size_t count) {
    std::vector<Entry> ledger;
    for (std::size_t i = 0; i < count; ++i) ledger.push_back(Entry{.item = Item{.id = i + 1}});
    v.core.state.ledger_entries = LedgerEntries(std::move(ledger));
  };
  struct Row {
    const char* name;
    std::function<void(Lumora&)> setup;
    std::vector<std::string> shown;  // over the photos, in paint order
  };
  const Row rows[] = {
      {"all, nothing listed", [](Lumora&) {}, {"No Photos Found"}},
      {"all, nothing listed yet", [](Lumora& v) { v.core.state.loading = true; }, {"spinner"}},
      {"all, listed", [](Lumora& v) { v.core.state.items = testing::listed_photos(3); }, {}},
      {"search results, none",
       [](Lumora& v) { v.core.state.view_mode = lumora::view::SearchResults{}; },
       {"No Photos Found"}},
      {"a source, none",
       [](Lumora& v) { v.core.state.view_mode = lumora::view::Source{.title = "Pexels", .id = 3}; },
       {"No Photos Found"}},
      {"favorites counted 0, while its list is fetched",
       [](Lumora& v) {
         // Text and cover appear together here: the text depends on the count, not on the load,
         // and the spinner comes last because it is painted over it.
         v.core.state.view_mode = lumora::view::Favorites{};
         v.core.state.loading = true;
       },
       {"No Favorite Photos", "spinner"}},
      {"favorites counted 2, nothing listed",
       [](Lumora& v) {
         // A count of 2 with no items listed must give no text at all, as the favorites exist but
         // are not shown yet.
         v.core.state.view_mode = lumora::view::Favorites{};
         v.core.state.favorites_count = 2;
       },
       {}},
      {"downloads, empty ledger, after a fetch of another list",
       [](Lumora& v) {
         // Set before the switch to downloads, to stand for a fetch still running for the list
         // being left; no spinner may remain from it.
         v.core.state.loading = true;
         (void)show_downloads(v.core.state);
       },
       {"No Downloads Yet"}},
      {"downloads, a search matching none",
       [&](Lumora& v) {
         entries(v, 4);
         v.core.state.view_mode = lumora::view::Downloads{};
       },
       {"No Photos Found"}},
      {"collection of 0 with photos listed",
       [](Lumora& v) {
         // The two listed photos do not suppress the text: the collection's own count decides, not
         // the items.
         v.core.state.collections = {Collection{.id = 7, .title = "Trip"}};
         v.core.state.view_mode = lumora::view::Collection{.id = 7};
         v.core.state.items = testing::listed_photos(2);
       },
       {"No Photos in Collection"}},
      {"collection of 5, nothing listed",
       [](Lumora& v) {
         // The reverse case: a count of 5 keeps the text away although nothing is listed.
         v.core.state.collections = {Collection{.id = 7, .title = "Trip", .items_count = 5}};
         v.core.state.view_mode = lumora::view::Collection{.id = 7};
       },
       {}},
      {"collection not in the list, nothing listed",
       [](Lumora& v) { v.core.state.view_mode = lumora::view::Collection{.id = 7}; },
       {"No Photos Found"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new fixture for each row keeps one row's state out of the next. Its width of 1200 less the
    // sidebar's 210 gives the 990 of outer_box.
    GridFixture grid({1200, 800});
    row.setup(grid.view());
    grid.frame();
    const DrawnTree tree(grid.window());
    EXPECT_EQ(overlays(tree), row.shown);
    // The text's parent must fill the whole outer box from top 0, unlike the loading cover, which
    // starts at 45. Rows without such a text pass through unchecked.
    for (const testing::DrawnNode& node : tree.nodes()) {
      if (node.kind == "text" && node.text.starts_with("No ")) {
        EXPECT_EQ(tree.at(node.parent).bounds, outer_box) << "covers the strip under the bar";
      }
    }
  }
}

TEST(GridStates, TheCoverLeavesTheTopBarStripFree) {
  for (const Theme theme : {Theme::White, Theme::Dark}) {
    GridFixture grid({1200, 800});
    Lumora& view = grid.view();
    view.core.settings.theme = theme;
    view.core.state.items = testing::listed_photos(6);
    view.core.state.loading = true;
    grid.frame();
    const DrawnTree tree(grid.window());
    const int spinner = tree.find("spinner");
    ASSERT_GE(spinner, 0);
    // The spinner's parent is the cover itself, so its box is read from there.
    const uikit::Bounds cover = tree.at(tree.at(spinner).parent).bounds;
    // The strip's 45 and the cover's 755 add up to the window's 800.
    EXPECT_EQ(cover, (uikit::Bounds{{210, 45}, {990, 755}}));
    const uikit::Bounds dots = tree.at(spinner).bounds;
    EXPECT_EQ(dots.size, (uikit::Size{30, 30}));
    // Half of the 30-wide spinner is 15, so its middle is compared with the cover's: 210 + 990 / 2
    // = 705 across and 45 + 755 / 2 = 422.5 down.
    EXPECT_EQ(dots.left() + 15, cover.left() + cover.size.width / 2);
    EXPECT_EQ(dots.top() + 15, cover.top() + cover.size.height / 2);

    // The cover hides the photos; above it the strip still shows the grid.
    const QImage frame = grid.window().render();
    // The sampled point lies inside the cover and well clear of the spinner, which spans 690 to
    // 720 across.
    const uikit::Rgba hidden = ui::palette_for_theme(theme).loading_background;
    EXPECT_EQ(frame.pixel(300, 200), rgb_of(hidden));
  }
}

TEST(GridStates, LoadingPillIsTheLastOfTheScrolledPhotos) {
  GridFixture grid({1200, 800});
  Lumora& view = grid.view();
  // Enough photos to run past the window's 800 height, so that the pill starts out of sight and
  // there is something to scroll.
  view.core.state.items = testing::listed_photos(40);
  view.core.state.loading_more = true;
  grid.frame();

  DrawnTree tree(grid.window());
  const std::vector<int> content = tree.children(tree.find("main"));
  ASSERT_EQ(content.size(), 3u) << "scrollbar, columns, the strip";
  const testing::DrawnNode& columns = tree.at(content[1]);
  const testing::DrawnNode& strip = tree.at(content[2]);
  EXPECT_EQ(tree.texts(content[2]), (std::vector<std::string>{"LOADING"}));
  // The strip follows the columns with no gap, and its height is the 28 of the pill with 25 of
  // padding above and below, 78 in all.
  EXPECT_EQ(strip.bounds.top(), columns.bounds.bottom());
  EXPECT_EQ(strip.bounds.size.width, columns.bounds.size.width);
  EXPECT_EQ(strip.bounds.size.height, 25 + 28 + 25);
  const uikit::Bounds pill = tree.at(tree.children(content[2]).front()).bounds;
  EXPECT_EQ(pill.size, (uikit::Size{110, 28}));
  EXPECT_EQ(pill.left() + 55, strip.bounds.left() + strip.bounds.size.width / 2);
  EXPECT_GT(pill.top(), 800) << "below the photos, out of sight";

  // Scrolled to the end it is the last thing in sight.
  grid.scroll_to(-view.controls.grid_scroll_handle.max_offset().height);
  // Read again after the scroll, because the boxes compared below are those of the new frame.
  tree = DrawnTree(grid.window());
  // Finds the text node itself, whose parent is the pill; -1 stops the test before it is used as
  // an index.
  const int pill_text = [&] {
    for (std::size_t i = 0; i < tree.nodes().size(); ++i)
      if (tree.nodes()[i].text == "LOADING") return static_cast<int>(i);
    return -1;
  }();
  ASSERT_GE(pill_text, 0);
  const uikit::Bounds seen = tree.at(tree.at(pill_text).parent).bounds;
  // The pill's bottom is at 765, and 25 of the strip and 10 of "main" fill the rest to 800.
  EXPECT_EQ(seen.bottom() + 25 + 10, 800) << "the strip's and main's padding below it";

  // In both themes: the control colour and the fixed grey text.
  for (const Theme theme : {Theme::White, Theme::Dark}) {
    view.core.settings.theme = theme;
    grid.frame();
    const QImage frame = grid.window().render();
    const uikit::Rgba fill = ui::palette_for_theme(theme).control_background;
    // Sampled 8 in from the left edge, at half the pill's height of 28, to hit its fill beside the
    // centred label.
    EXPECT_EQ(frame.pixel(static_cast<int>(seen.left() + 8), static_cast<int>(seen.top() + 14)),
              rgb_of(fill));
  }

  view.core.state.loading_more = false;
  grid.frame();
  // Without the strip only the scrollbar and the columns are left, so no empty padding stays
  // behind.
  EXPECT_EQ(DrawnTree(grid.window()).children(DrawnTree(grid.window()).find("main")).size(), 2u);
}

}  // namespace
}  // namespace lumora::app
