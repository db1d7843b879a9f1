// The bulk bar's Add to Collection menu: it unfolds upwards from its button above the photos,
// lists the collections with shortened titles, adds the selection to the chosen one, and
// closes on a press outside it, a choice, or Escape with the selection.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "grid/grid_fixture.hpp"
#include "lumora/app/shell/actions.hpp"
#include "lumora/app/ui/widgets/theme.hpp"
#include "lumora/core/state/library.hpp"
#include "support/ui_test_support.hpp"
#include "ui/drawn_tree.hpp"
#include "ui/root_view_fixture.hpp"
#include "ui/view_steps.hpp"

namespace lumora::app {
namespace {

using testing::DrawnTree;
using testing::GridFixture;

// Holds the common start of the grid tests: twelve photos, three of them selected, and the menu's
// flag already set. Nothing is drawn yet, so a test puts its collections into the state first and
// then calls frame(); bounds, styles and texts are read from what that frame drew.
struct MenuGrid : GridFixture {
  MenuGrid() : GridFixture({1200, 800}) {
    Lumora& v = view();
    v.core.state.items = testing::listed_photos(12);
    v.core.state.selection = {2, 3, 4};
    v.popups.bulk_collections_menu_open = true;
    // Set along with the collections menu so that a test can see a choice close this one as well.
    v.popups.color_menu_open = true;
  }
};

// Runs the whole check once per theme with a fresh grid, since the colours come from the palette
// while position, size and texts must be the same in both.
TEST(BulkCollectionsMenu, OpensUpwardsFromItsButtonWithTheCollectionsInOrder) {
  for (const Theme theme : {Theme::White, Theme::Dark}) {
    SCOPED_TRACE(theme == Theme::White ? "white" : "dark");
    MenuGrid grid;
    Lumora& view = grid.view();
    view.core.settings.theme = theme;
    // 16 characters stay whole, 17 are cut to 16 and "…"; equal titles stay apart by id.
    view.core.state.collections = {Collection{.id = 4, .title = "Sixteen letters!"},
                                   Collection{.id = 9, .title = "Seventeen letters"},
                                   Collection{.id = 5, .title = "Trip"},
                                   Collection{.id = 6, .title = "Trip"}};
    grid.frame();
    uikit::TestWindow& window = grid.window();
    const auto button = window.bounds({"bulk-collect"});
    const auto menu = window.bounds({"bulk-collections-menu"});
    ASSERT_TRUE(button && menu);
    // Y grows downwards, so a bottom edge 4 above the button's top means that the menu ends over
    // the button and extends up from there.
    EXPECT_EQ(menu->bottom(), button->top() - 4);
    EXPECT_EQ(menu->left(), button->left());
    // Four entries of 22 give a height of 88. The width stays 170 although the titles differ in
    // length.
    EXPECT_EQ(menu->size, (uikit::Size{170, 4 * 22}));

    const DrawnTree tree(window);
    const int box = tree.find("bulk-collections-menu");
    // "Seventeen letters" has 17 characters, so its last "s" gives way to the ellipsis; "Sixteen
    // letters!" has exactly 16 and is left alone.
    EXPECT_EQ(tree.texts(box), (std::vector<std::string>{
                                   "Sixteen letters!", "Seventeen letter\u2026", "Trip", "Trip"}));
    // The order is that of the state, not of the ids: sorting would put 5 and 6 before 9. The id
    // in each element's name is what tells the two "Trip" entries apart.
    EXPECT_EQ(tree.ids(box), (std::vector<std::string>{"bulk-collect#4", "bulk-collect#9",
                                                       "bulk-collect#5", "bulk-collect#6"}));

    const ui::ThemePalette& palette = ui::palette_for_theme(theme);
    // The button keeps its pressed look for as long as its menu is open, with no mouse on it here.
    EXPECT_EQ(window.style({"bulk-collect"})->style.background, palette.control_pressed_background);
    const auto entry = window.style({uikit::id("bulk-collect", 9)});
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->text.color, palette.control_text);
    EXPECT_EQ(entry->text.size, 13) << "the bar's";
    // The pointer has to be on the entry before the style is read again, because the hover
    // background depends on it.
    window.move_to({uikit::id("bulk-collect", 9)});
    EXPECT_EQ(window.style({uikit::id("bulk-collect", 9)})->style.background,
              palette.control_hover_background);
    EXPECT_EQ(window.style({"bulk-collections-menu"})->shadows.size(), 2u);
  }
}

// Follows one choice through its stages: the edits go out and the count changes at once, while the
// toast waits for the answers. Photo 3 is already a member through items_flat, so the selection of
// 2, 3 and 4 leads to two edits.
TEST(BulkCollectionsMenu, AChoiceAddsTheSelectionAndNamesTheWholeTitle) {
  MenuGrid grid;
  Lumora& view = grid.view();
  view.core.state.collections = {
      Collection{.id = 9, .title = "Seventeen letters", .items_flat = "3", .items_count = 1}};
  grid.frame();
  (void)grid.steps();
  // The entry lies over the photos: the click is the entry's alone.
  grid.window().click({uikit::id("bulk-collect", 9)});
  EXPECT_EQ(testing::library_edits(grid.steps()),
            (std::vector<LibraryEdit>{
                library_edit::AddToCollection{.collection_id = 9, .item_id = 2},
                library_edit::AddToCollection{.collection_id = 9, .item_id = 4}}))
      << "3 is in already: nothing is sent for it";
  // Still empty, so the click did not reach the photo underneath and open it.
  EXPECT_EQ(view.core.state.opened_item, std::nullopt);
  EXPECT_TRUE(view.core.toasts.empty()) << "told once the service has answered";
  // Counted before any answer has arrived: 1 member plus photos 2 and 4 makes 3.
  EXPECT_EQ(find_collection(view.core.state, 9)->items_count, 3u);
  // Both edits are answered before the toasts are checked. Two answers must end in a single toast
  // that gives the number of photos added, 2, and the full title rather than the shortened label.
  for (const std::uint64_t id : {2, 4}) {
    grid.t.send(msg::RequestAnswered{LibraryEdited{
        .edit = library_edit::AddToCollection{.collection_id = 9, .item_id = id}, .result = {}}});
  }
  ASSERT_EQ(view.core.toasts.size(), 1u);
  EXPECT_EQ(view.core.toasts[0].message, "Added 2 photos to Seventeen letters");
  EXPECT_FALSE(view.popups.bulk_collections_menu_open);
  EXPECT_FALSE(view.popups.color_menu_open);
  // The selection survives the choice, which is why the bar is still drawn in the next frame while
  // the menu is gone.
  EXPECT_EQ(view.core.state.selection, (std::set<std::uint64_t>{2, 3, 4}));
  grid.frame();
  EXPECT_TRUE(grid.window().bounds({"bulk-bar"}));
  EXPECT_FALSE(grid.window().bounds({"bulk-collections-menu"}));
}

// The fixture sets no collections, so the menu shows one line of text in place of entries, at the
// same width of 170.
TEST(BulkCollectionsMenu, WithoutCollectionsAPressInsideKeepsItAndOutsideClosesIt) {
  MenuGrid grid;
  Lumora& view = grid.view();
  grid.frame();
  const DrawnTree tree(grid.window());
  const int box = tree.find("bulk-collections-menu");
  EXPECT_EQ(tree.texts(box), (std::vector<std::string>{"You have no collections"}));
  EXPECT_EQ(tree.at(box).bounds.size.width, 170);

  grid.window().click({"bulk-collections-menu"});
  EXPECT_TRUE(view.popups.bulk_collections_menu_open);

  // A press on its own button lies outside: it closes, and the click then opens it again.
  grid.window().press({"bulk-collect"});
  // Checked between press and release, because after the complete click the flag is true again,
  // just as before it, and the closing would go unnoticed.
  EXPECT_FALSE(view.popups.bulk_collections_menu_open);
  grid.window().release({"bulk-collect"});
  EXPECT_TRUE(view.popups.bulk_collections_menu_open);

  // A right press counts as an outside press too, and the menu closes on the press itself, without
  // a release.
  grid.window().mouse_down({700, 300}, uikit::MouseButton::Right);
  EXPECT_FALSE(view.popups.bulk_collections_menu_open);
  grid.frame();
  EXPECT_FALSE(grid.window().bounds({"bulk-collections-menu"}));
  EXPECT_TRUE(grid.window().bounds({"bulk-bar"}));
}

// The flag and the selection are separate state: the menu is drawn when the flag is set and a
// selection brings up the bar. A flag set early therefore takes effect as soon as photos are
// selected.
TEST(BulkCollectionsMenu, TheFlagOutlivesTheBarAndEscapeClearsItWithTheSelection) {
  testing::RenderedRoot root;
  Lumora& view = root.view();
  view.core.state.signed_in = true;
  view.core.state.items = testing::listed_photos(6);
  view.popups.bulk_collections_menu_open = true;
  root.window->layout();
  EXPECT_FALSE(root.window->bounds({"bulk-collections-menu"})) << "no bar, no menu";

  view.core.state.selection = {1, 2};
  // The selection was written straight into the state, so the window is told about the change
  // before it is laid out again.
  root.window->notify();
  root.window->layout();
  EXPECT_TRUE(root.window->bounds({"bulk-collections-menu"})) << "shows with the bar at once";

  // A single Dismiss clears both the menu's flag and the selection; no second one is needed for
  // the selection.
  root.window->dispatch_action(Dismiss{});
  EXPECT_FALSE(view.popups.bulk_collections_menu_open);
  EXPECT_TRUE(view.core.state.selection.empty());
  root.window->layout();
  EXPECT_FALSE(root.window->bounds({"bulk-bar"}));
  EXPECT_FALSE(root.window->bounds({"bulk-collections-menu"}));
}

}  // namespace
}  // namespace lumora::app
