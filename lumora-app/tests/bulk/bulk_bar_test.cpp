// The bulk selection bar: when it shows, its labels by view, its look in both themes, and what
// each button does to the selection, the favourites and the collections, with the counts the
// render captured.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "grid/grid_fixture.hpp"
#include "lumora/app/commands/mood_board.hpp"
#include "lumora/app/ui/bulk/bulk_bar.hpp"
#include "lumora/app/ui/widgets/theme.hpp"
#include "lumora/core/state/library.hpp"
#include "support/ui_test_support.hpp"
#include "test_support/files.hpp"
#include "ui/drawn_tree.hpp"
#include "ui/view_steps.hpp"

namespace lumora::app {
namespace {

using testing::toast_texts;

namespace fs = std::filesystem;
using testing::DrawnTree;
using testing::GridFixture;

// What a user would find in the bar, as two lists in the order of the drawn tree. The generated
// equality compares both, so one expectation covers labels, buttons and their order.
struct Bar {
  std::vector<std::string> texts;
  std::vector<std::string> ids;
  bool operator==(const Bar&) const = default;
};

// Gives nothing when the bar was not drawn, so a table row can state "no bar" and "this bar" with
// the same type. A negative index is the tree's way of saying that the id was not found.
std::optional<Bar> drawn_bar(const uikit::Window& window) {
  const DrawnTree tree(window);
  const int bar = tree.find("bulk-bar");
  if (bar < 0) return std::nullopt;
  return Bar{tree.texts(bar), tree.ids(bar)};
}

TEST(BulkBar, ShownWithASelectionAndNoPhotoOpenWithItsLabelsByView) {
  // The ids stay the same when a label changes: the button reads "Unfavorite" among the favourites
  // but is still "bulk-favorite". Only a collection adds an id, "bulk-remove".
  const std::vector<std::string> ids = {"bulk-download", "bulk-favorite",  "bulk-collect",
                                        "bulk-credits",  "bulk-moodboard", "bulk-clear"};
  const Bar elsewhere{{"2 selected", "Download", "Favorite", "Add to Collection", "Copy Credits",
                       "Mood Board", "\u00d7"},
                      ids};
  struct Row {
    const char* name;
    std::function<void(Lumora&)> setup;
    std::optional<Bar> bar;
  };
  // Each row changes one thing in a window that starts with four photos listed and 2 and 3
  // selected. The collection row names id 7 without putting it in the list of collections; the
  // button to remove photos depends on the view alone.
  const Row rows[] = {
      {"nothing selected", [](Lumora& v) { v.core.state.selection.clear(); }, std::nullopt},
      {"a photo open", [](Lumora& v) { v.core.state.opened_item = v.core.state.items[0]; },
       std::nullopt},
      {"all", [](Lumora&) {}, elsewhere},
      {"search results", [](Lumora& v) { v.core.state.view_mode = lumora::view::SearchResults{}; },
       elsewhere},
      {"downloads", [](Lumora& v) { v.core.state.view_mode = lumora::view::Downloads{}; },
       elsewhere},
      {"a source",
       [](Lumora& v) { v.core.state.view_mode = lumora::view::Source{.title = "Pexels", .id = 3}; },
       elsewhere},
      {"favorites", [](Lumora& v) { v.core.state.view_mode = lumora::view::Favorites{}; },
       Bar{{"2 selected", "Download", "Unfavorite", "Add to Collection", "Copy Credits",
            "Mood Board", "\u00d7"},
           ids}},
      {"a collection, even one not in the list",
       [](Lumora& v) { v.core.state.view_mode = lumora::view::Collection{.id = 7}; },
       Bar{{"2 selected", "Download", "Favorite", "Add to Collection", "Remove from Collection",
            "Copy Credits", "Mood Board", "\u00d7"},
           {"bulk-download", "bulk-favorite", "bulk-collect", "bulk-remove", "bulk-credits",
            "bulk-moodboard", "bulk-clear"}}},
      {"one selected: the same template", [](Lumora& v) { v.core.state.selection = {2}; },
       Bar{{"1 selected", "Download", "Favorite", "Add to Collection", "Copy Credits", "Mood Board",
            "\u00d7"},
           ids}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new grid for each row, so one row's view or open photo does not reach the next.
    GridFixture grid({1200, 800});
    grid.view().core.state.items = testing::listed_photos(4);
    grid.view().core.state.selection = {2, 3};
    // Runs after the defaults are in place, because some rows replace the selection and one opens
    // a photo from the list.
    row.setup(grid.view());
    grid.frame();
    EXPECT_EQ(drawn_bar(grid.window()), row.bar);
  }
}

TEST(BulkBar, FloatsCentredAboveTheBottomWithABorderOnlyInTheWhiteTheme) {
  for (const Theme theme : {Theme::White, Theme::Dark}) {
    SCOPED_TRACE(theme == Theme::White ? "white" : "dark");
    GridFixture grid({1200, 800});
    Lumora& view = grid.view();
    view.core.settings.theme = theme;
    view.core.state.items = testing::listed_photos(4);
    view.core.state.selection = {1};
    grid.frame();
    uikit::TestWindow& window = grid.window();
    const auto bar = window.bounds({"bulk-bar"});
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->bottom(), 800 - 20);
    EXPECT_EQ(bar->size.height, 45);
    // The bar is centred in the area beside the sidebar, not in the window: that area starts at
    // 210 and is 990 wide, so the middle is 210 + 495 = 705. Half a pixel is allowed for a bar of
    // fractional width.
    EXPECT_NEAR(bar->left() + bar->size.width / 2, 210 + 990 / 2.f, 0.5f);

    const auto style = window.style({"bulk-bar"});
    ASSERT_TRUE(style);
    const ui::ThemePalette& palette = ui::palette_for_theme(theme);
    EXPECT_EQ(style->style.background, palette.bar_background);
    EXPECT_EQ(style->shadows, std::vector<uikit::BoxShadow>(ui::floating_shadows.begin(),
                                                            ui::floating_shadows.end()));
    EXPECT_EQ(style->style.radius.top_left, 8);
    // The dark theme has no border at all, so its width is 0 and its colour is not looked at.
    const float border = theme == Theme::White ? 1.f : 0.f;
    EXPECT_EQ(style->style.border.top, border);
    EXPECT_EQ(style->style.border.left, border);
    if (theme == Theme::White) {
      EXPECT_EQ(style->style.border_color, uikit::hex(0xe5e5e5));
    }
    EXPECT_EQ(style->text.color,
              theme == Theme::White ? uikit::hex(0x73767b) : uikit::hex(0xbebfc3));

    const auto download = window.bounds({"bulk-download"});
    const auto favorite = window.bounds({"bulk-favorite"});
    const auto clear = window.bounds({"bulk-clear"});
    ASSERT_TRUE(download && favorite && clear);
    EXPECT_EQ(download->size.height, 22);
    EXPECT_EQ(favorite->left(), download->right() + 8);
    EXPECT_EQ(clear->size, (uikit::Size{22, 22}));
    // The close button ends inside the padding and the border: 16 pixels from the bar's right edge
    // in the white theme and 15 in the dark.
    EXPECT_EQ(clear->right(), bar->right() - 15 - border);
    EXPECT_EQ(window.style({"bulk-download"})->style.background, palette.control_background);
    // The style is asked for anew after the move, since it describes the button as it is under the
    // present pointer.
    window.move_to({"bulk-download"});
    EXPECT_EQ(window.style({"bulk-download"})->style.background, palette.control_hover_background);
  }
}

// The grid with photos 1 to 4 listed, 1 a favourite, and a collection "Trip" holding 1.
struct BarGrid : GridFixture {
  // The favourites and their count, and the collection's contents and its count, are set to agree,
  // because the tests follow both through an edit. The colour menu starts open so that a test can
  // tell which actions close it and which leave it.
  BarGrid() : GridFixture({1200, 800}) {
    Lumora& v = view();
    v.core.state.items = testing::listed_photos(4);
    v.core.state.favorite_ids = {"1"};
    v.core.state.favorites_count = 1;
    v.core.state.collections = {
        Collection{.id = 7, .title = "Trip", .items_flat = "1", .items_count = 1}};
    v.popups.color_menu_open = true;
  }
  // Drawn, with the pictures in, so that the window stays clean until the next change.
  void select(std::set<std::uint64_t> ids) {
    // Set straight in the state and not by clicks on cards, so an id that is not listed, such as
    // 99, can be selected too.
    view().core.state.selection = std::move(ids);
    frame();
    window().frame();
  }
};

// The service's answer to each edit, as the requests' jobs hand them back.
void answer(GridFixture& grid, const std::vector<LibraryEdit>& edits,
            Result<void, ApiError> result = {}) {
  // One message for each edit, all with the same result, which is success unless the caller passes
  // an error. A test can answer a part of the edits and look at the state in between.
  for (const LibraryEdit& edit : edits) {
    grid.t.send(msg::RequestAnswered{LibraryEdited{.edit = edit, .result = result}});
  }
}

TEST(BulkBarClicks, FavoriteAndRemoveToastWhatReachedTheServiceOnceAllIsAnswered) {
  {
    BarGrid grid;
    Lumora& view = grid.view();
    // Opened beforehand, together with the colour menu that the fixture opens, so that the click
    // can be seen to close both.
    view.popups.bulk_collections_menu_open = true;
    grid.select({1, 2, 99});  // 1 is a favourite already; 99 is not listed
    (void)grid.steps();
    grid.window().click({"bulk-favorite"});
    EXPECT_TRUE(toast_texts(view).empty()) << "nothing is known yet";
    // Reading the steps also empties the list, which is why the tests discard them just before a
    // click: what is left then comes from the click.
    const std::vector<LibraryEdit> sent = testing::library_edits(grid.steps());
    // Three photos are selected but two requests go out: 1 needs none, and 99 gets one although it
    // is not listed. The toast at the end therefore says 2, not 3.
    EXPECT_EQ(sent, (std::vector<LibraryEdit>{library_edit::AddFavorite{.item_id = 2},
                                              library_edit::AddFavorite{.item_id = 99}}));
    // The favourites change at the click, before any answer has come; a failed answer takes its
    // own change back.
    EXPECT_EQ(view.core.state.favorite_ids, (std::vector<std::string>{"1", "2", "99"}));
    EXPECT_EQ(view.core.state.selection, (std::set<std::uint64_t>{1, 2, 99})) << "kept";
    EXPECT_FALSE(view.popups.color_menu_open);
    EXPECT_FALSE(view.popups.bulk_collections_menu_open);
    answer(grid, {sent[0]});
    EXPECT_TRUE(toast_texts(view).empty()) << "one answer is still out";
    answer(grid, {sent[1]});
    EXPECT_EQ(toast_texts(view), (std::vector<std::string>{"Added 2 photos to Favorites"}));
  }
  {
    // The service is down: the edits are undone and the error is told, no count.
    BarGrid grid;
    Lumora& view = grid.view();
    grid.select({2, 3});
    grid.window().click({"bulk-favorite"});
    // Counted at once: 1 before the click and 2 more gives 3. The two failed answers bring it back
    // to 1 and leave a single toast between them.
    EXPECT_EQ(view.core.state.favorites_count, 3u);
    answer(grid, {library_edit::AddFavorite{.item_id = 2}, library_edit::AddFavorite{.item_id = 3}},
           fail(api_error::Offline{.error = "refused"}));
    EXPECT_EQ(toast_texts(view),
              (std::vector<std::string>{"Offline - could not connect to server"}));
    EXPECT_EQ(view.core.state.favorite_ids, (std::vector<std::string>{"1"}));
    EXPECT_EQ(view.core.state.favorites_count, 1u);
  }
  {
    // The selection of the click counts, whatever was drawn before it.
    BarGrid grid;
    Lumora& view = grid.view();
    // In this view the same button takes photos out of the favourites, so the click leads to
    // RemoveFavorite.
    view.core.state.view_mode = lumora::view::Favorites{};
    grid.select({1, 2});
    // Set after the frame that was drawn with two selected. The click must go by the selection it
    // finds, so photo 2 gets no request.
    view.core.state.selection = {1};
    (void)grid.steps();
    grid.window().click({"bulk-favorite"});
    EXPECT_EQ(testing::library_edits(grid.steps()),
              (std::vector<LibraryEdit>{library_edit::RemoveFavorite{.item_id = 1}}));
    EXPECT_EQ(view.core.state.favorites_count, 0u);
    EXPECT_TRUE(view.core.state.selection.empty());
    EXPECT_EQ(view.core.state.items.size(), 3u) << "the unfavourited photo left the list";
    answer(grid, {library_edit::RemoveFavorite{.item_id = 1}});
    // The wording is the same for every number, as with the bar's count, so one photo also reads
    // "1 photos".
    EXPECT_EQ(toast_texts(view), (std::vector<std::string>{"Removed 1 photos from Favorites"}));
    grid.frame();
    EXPECT_FALSE(grid.window().bounds({"bulk-bar"})) << "gone with the selection";
  }
  {
    BarGrid grid;
    Lumora& view = grid.view();
    // "Trip" holds photo 1 only, while 1 and 3 are selected, so the request, the count and the
    // list each have a different part to play below.
    view.core.state.view_mode = lumora::view::Collection{.id = 7};
    grid.select({1, 3});
    (void)grid.steps();
    grid.window().click({"bulk-remove"});
    EXPECT_EQ(testing::library_edits(grid.steps()),
              (std::vector<LibraryEdit>{
                  library_edit::RemoveFromCollection{.collection_id = 7, .item_id = 1}}))
        << "3 was not in it";
    EXPECT_EQ(find_collection(view.core.state, 7)->items_count, 0u);
    // Both selected photos leave the list, also 3, which was not in the collection: 4 - 2 = 2. The
    // toast counts only the one that the service removed.
    EXPECT_EQ(view.core.state.items.size(), 2u);
    EXPECT_TRUE(view.core.state.selection.empty());
    EXPECT_FALSE(view.popups.bulk_collections_menu_open);
    answer(grid, {library_edit::RemoveFromCollection{.collection_id = 7, .item_id = 1}});
    EXPECT_EQ(toast_texts(view), (std::vector<std::string>{"Removed 1 photos from Trip"}));
  }
  {
    // A collection missing from the list: no request, the photos still leave, no name.
    BarGrid grid;
    Lumora& view = grid.view();
    view.core.state.view_mode = lumora::view::Collection{.id = 8};
    grid.select({2});
    (void)grid.steps();
    grid.window().click({"bulk-remove"});
    // With no request to wait for, the toast comes with the click itself. It counts 0 and ends
    // after "from ", as there is no title to show.
    EXPECT_EQ(toast_texts(view), (std::vector<std::string>{"Removed 0 photos from "}));
    EXPECT_TRUE(testing::library_edits(grid.steps()).empty());
    EXPECT_EQ(view.core.state.items.size(), 3u);
  }
}

TEST(BulkBarClicks, CollectFlipsOnlyItsFlagAndClearEndsTheBar) {
  BarGrid grid;
  Lumora& view = grid.view();
  grid.select({2, 3});
  // The button opens the bar's own menu and does nothing else: no toast, and the colour menu and
  // the selection stay as they were.
  grid.window().click({"bulk-collect"});
  EXPECT_TRUE(view.popups.bulk_collections_menu_open);
  EXPECT_TRUE(view.popups.color_menu_open);
  EXPECT_TRUE(view.core.toasts.empty());
  EXPECT_EQ(view.core.state.selection.size(), 2u);

  // Draws the change before the next click, so that the close button is pressed in the window as
  // it now looks.
  grid.frame();
  grid.window().click({"bulk-clear"});
  EXPECT_TRUE(view.core.state.selection.empty());
  // Clearing also forgets where a range selection would start, and closes both menus.
  EXPECT_EQ(view.core.state.range_anchor, std::nullopt);
  EXPECT_FALSE(view.popups.bulk_collections_menu_open);
  EXPECT_FALSE(view.popups.color_menu_open);
  grid.frame();
  EXPECT_FALSE(grid.window().bounds({"bulk-bar"}));
}

// The cards drawn under a point, front-most last; the fixture's grid must put one there.
std::vector<std::uint64_t> cards_at(const uikit::Window& window, uikit::Point point) {
  // Nodes come in drawing order, so the last id found is the front-most card. The number follows
  // the five characters of "card#": "card#12" gives 12.
  std::vector<std::uint64_t> ids;
  const DrawnTree tree(window);
  for (const testing::DrawnNode& node : tree.nodes()) {
    if (node.id.starts_with("card#") && node.bounds.contains(point)) {
      ids.push_back(std::stoull(node.id.substr(5)));
    }
  }
  return ids;
}

// The bar floats over the photos: a press or the pointer anywhere on it, not only on a
// button, stays with the bar; the full-width row that centres it lets the mouse through.
TEST(BulkBarClicks, TheBarKeepsPressesAndHoverFromTheCardsBeneath) {
  for (const Theme theme : {Theme::White, Theme::Dark}) {
    SCOPED_TRACE(theme == Theme::White ? "white" : "dark");
    BarGrid grid;
    Lumora& view = grid.view();
    view.core.settings.theme = theme;
    // Forty photos make the grid long enough to run under the bar, where the fixture's four would
    // not be sure to reach.
    view.core.state.items = testing::listed_photos(40);
    grid.select({1});
    uikit::TestWindow& window = grid.window();
    // Copied once for all spots. The bar shows the same selection throughout, so it stays the same
    // size in the same place.
    const uikit::Bounds bar = *window.bounds({"bulk-bar"});
    const uikit::Bounds download = *window.bounds({"bulk-download"});
    const uikit::Bounds favorite = *window.bounds({"bulk-favorite"});
    const DrawnTree tree(window);
    // The count text is taken by position, as the first child of the bar in the drawn tree, and
    // not by an id of its own.
    const uikit::Bounds label = tree.at(tree.children(tree.find("bulk-bar")).front()).bounds;
    const float middle = bar.top() + bar.size.height / 2;
    const ui::ThemePalette& palette = ui::palette_for_theme(theme);

    struct Spot {
      const char* name;
      uikit::Point at;
    };
    // None of the points is on a button, since a button would take the press anyway. Above a
    // button, 4 pixels from the top is still bar, which is 45 high around buttons of 22.
    const Spot spots[] = {
        {"the count text", {label.left() + label.size.width / 2, middle}},
        {"between two buttons", {(download.right() + favorite.left()) / 2, middle}},
        {"the left padding", {bar.left() + 7, middle}},
        {"the right padding", {bar.right() - 7, middle}},
        {"above a button", {download.left() + download.size.width / 2, bar.top() + 4}},
    };
    for (const Spot& spot : spots) {
      SCOPED_TRACE(spot.name);
      // There has to be a card at the point, or the checks that follow would pass with nothing to
      // protect.
      const std::vector<std::uint64_t> beneath = cards_at(window, spot.at);
      ASSERT_FALSE(beneath.empty()) << "no card under the bar there";
      window.mouse_move(spot.at);
      for (const std::uint64_t id : beneath) {
        // A hovered card shows the accent colour on its border, so any other colour means that the
        // pointer did not reach it.
        EXPECT_NE(window.style({uikit::id("card", id)})->style.border_color, palette.accent)
            << "card " << id << " lit through the bar";
      }
      window.click(spot.at);
      // The press is drawn before the state is looked at, and the bar must still be there for the
      // next spot.
      grid.frame();
      EXPECT_FALSE(view.core.state.opened_item) << "the card beneath opened";
      EXPECT_EQ(view.core.state.selection, (std::set<std::uint64_t>{1}));
      ASSERT_TRUE(window.bounds({"bulk-bar"}));
    }

    // Beside the bar, in the row that places it, the card is hovered and opens.
    const uikit::Point beside{bar.left() - 30, middle};
    const std::vector<std::uint64_t> beneath = cards_at(window, beside);
    // Exactly one card, so there is no doubt which one should light up and open.
    ASSERT_EQ(beneath.size(), 1u);
    window.mouse_move(beside);
    // The counterpart of the checks above: it proves that a card under the pointer does take the
    // accent colour, and that the invisible row beside the bar blocks nothing.
    EXPECT_EQ(window.style({uikit::id("card", beneath.front())})->style.border_color,
              palette.accent);
    window.click(beside);
    ASSERT_TRUE(view.core.state.opened_item);
    EXPECT_EQ(view.core.state.opened_item->id, beneath.front());
  }
}

// The bar's menu opens upwards over the photos: the pointer on an entry lights no card, and a
// press on the box that says there is no collection opens none.
TEST(BulkBarClicks, TheOpenMenuKeepsPressesAndHoverFromTheCardsBeneath) {
  for (const bool with_collections : {true, false}) {
    SCOPED_TRACE(with_collections ? "with collections" : "without collections");
    BarGrid grid;
    Lumora& view = grid.view();
    view.core.state.items = testing::listed_photos(40);
    if (!with_collections) view.core.state.collections.clear();
    // Set before the selection is, because select draws the frames in which the menu has to
    // appear.
    view.popups.bulk_collections_menu_open = true;
    grid.select({1});
    uikit::TestWindow& window = grid.window();
    // With collections the pointer goes to the entry for collection 7. Without any there is no
    // entry, so the middle of the menu's box is used.
    const uikit::IdPath target = with_collections ? uikit::IdPath{uikit::id("bulk-collect", 7)}
                                                  : uikit::IdPath{"bulk-collections-menu"};
    const uikit::Point at = window.center_of(target);
    const std::vector<std::uint64_t> beneath = cards_at(window, at);
    ASSERT_FALSE(beneath.empty()) << "no card under the menu there";

    window.mouse_move(at);
    for (const std::uint64_t id : beneath) {
      EXPECT_NE(window.style({uikit::id("card", id)})->style.border_color,
                ui::palette_for_theme(view.core.settings.theme).accent)
          << "card " << id << " lit through the menu";
    }
    // Pressed only when the menu is empty. A press on an entry would act on its collection,
    // whereas the empty box should swallow it and stay open.
    if (!with_collections) {
      window.click(at);
      grid.frame();
      EXPECT_FALSE(view.core.state.opened_item) << "the card beneath opened";
      EXPECT_TRUE(view.popups.bulk_collections_menu_open);
    }
  }
}

// Download, Copy Credits and Mood Board act on the selected photos that are listed, in list
// order, and leave the menus and the selection alone.
TEST(BulkBarClicks, DownloadCreditsAndBoardActOnTheListedSelection) {
  BarGrid grid;
  lumora::testing::TempDir dir;
  Lumora& view = grid.view();
  view.core.settings.download_folder = dir.path();
  view.core.state.items.clear();
  // The fixture's photos are replaced by ones with distinct authors and addresses, so that the
  // credits and the downloads can be told apart.
  for (const std::uint64_t id : {11, 12, 13, 14}) {
    Item item;
    item.id = id;
    item.preview_url = "https://img.test/preview/" + std::to_string(id);
    item.full_url = "https://img.test/full/" + std::to_string(id);
    item.preview_width = 40;
    item.preview_height = 30;
    item.author = Author{.name = "Author " + std::to_string(id)};
    view.core.state.items.push_back(std::move(item));
  }
  // References into the list, so the list must not grow, shrink or be replaced while they are in
  // use; nothing below does that.
  const Item& twelve = view.core.state.items[1];
  const Item& fourteen = view.core.state.items[3];
  // Selected in another order than listed, and one id no longer listed.
  grid.select({14, 12, 500});
  (void)grid.steps();
  // The bar counts the whole selection, including 500, which is no longer listed. The actions
  // below count 2, the photos they can really find.
  EXPECT_EQ(drawn_bar(grid.window())->texts.front(), "3 selected");

  grid.window().click({"bulk-credits"});
  const std::vector<step::WriteClipboardText> copied =
      testing::steps_of<step::WriteClipboardText>(grid.steps());
  ASSERT_EQ(copied.size(), 1u);
  const std::string& credits = copied[0].text;
  EXPECT_LT(credits.find("Author 12"), credits.find("Author 14")) << "in list order";
  // Two credits with one line break between them and none after the last.
  EXPECT_EQ(std::count(credits.begin(), credits.end(), '\n'), 1);
  EXPECT_EQ(toast_texts(view).back(), "Copied 2 credits to clipboard");

  grid.window().click({"bulk-download"});
  EXPECT_EQ(toast_texts(view).back(), "Download started: 2 photos");
  EXPECT_EQ(
      testing::steps_of<step::DownloadPhotos>(grid.steps()),
      (std::vector<step::DownloadPhotos>{{.items = {twelve, fourteen}, .folder = dir.path()}}))
      << "straight into the folder";
  // The step was only collected, not run, so the test sends the result itself. Each downloaded
  // file then has an entry in the ledger.
  grid.t.send(msg::PhotosDownloaded{
      .downloaded = {{twelve, dir.path() / "12.jpg"}, {fourteen, dir.path() / "14.jpg"}},
      .succeeded = 2});
  EXPECT_EQ(toast_texts(view).back(), "Download complete 2 photos");
  EXPECT_EQ(view.core.state.ledger_entries.size(), 2u);

  grid.window().click({"bulk-moodboard"});
  EXPECT_EQ(toast_texts(view).back(), "Building mood board: 2 photos");
  // The title is made from the time, so the expected one comes from the same function right after
  // the click. It also names the board's folder, below "Mood boards" in the download folder.
  const std::string board = selection_board_title(std::chrono::system_clock::now());
  const std::vector<step::ExportMoodBoard> boards =
      testing::steps_of<step::ExportMoodBoard>(grid.steps());
  ASSERT_EQ(boards.size(), 1u);
  EXPECT_EQ(boards[0].title, board);
  EXPECT_EQ(boards[0].board_folder, dir.path() / "Mood boards" / board);
  ASSERT_EQ(boards[0].photos.size(), 2u);
  // Each entry pairs the photo with its credit. They stand in list order, 12 before 14, and 500 is
  // left out.
  EXPECT_EQ(boards[0].photos[0].first.id, 12u);
  EXPECT_EQ(boards[0].photos[1].first.id, 14u);
  EXPECT_EQ(boards[0].photos[0].second.author, "Author 12");

  EXPECT_TRUE(view.popups.color_menu_open);
  // The unlisted id is still selected: the actions skip it but do not tidy it away.
  EXPECT_EQ(view.core.state.selection, (std::set<std::uint64_t>{12, 14, 500}));

  // Nothing selected is listed any more: none of the three does anything, and none touches
  // the collections menu's flag.
  view.core.toasts.clear();
  view.popups.bulk_collections_menu_open = true;
  grid.select({500});
  (void)grid.steps();
  // Sent as messages and not by clicks, so the handlers themselves are asked to act with nothing
  // to act on.
  grid.t.send(msg::CopyCredits{CreditsOf::Selection});
  grid.t.send(msg::DownloadSelection{});
  grid.t.send(msg::BuildMoodBoard{BoardOf::Selection});
  EXPECT_TRUE(view.core.toasts.empty());
  // Compared with the full list of steps and not with one kind, so a step of any other sort would
  // fail the test too.
  EXPECT_EQ(grid.steps(), std::vector<Step>{});
  EXPECT_TRUE(view.popups.bulk_collections_menu_open);
  EXPECT_TRUE(view.popups.color_menu_open);
}

}  // namespace
}  // namespace lumora::app
