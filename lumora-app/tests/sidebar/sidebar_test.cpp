// The sidebar in the whole root render: its rows and headers, the active row, the badges, the
// theme switch, the saved searches and the photos dropped on Favorites and collections.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "lumora/app/ui/widgets/theme.hpp"
#include "lumora/core/state/library.hpp"
#include "ui/root_view_fixture.hpp"
#include "ui/view_steps.hpp"
#include "uikit/drag.hpp"

namespace lumora::app {
namespace {

using testing::RenderedRoot;
using uikit::id;

// The id is part of both addresses, so no two photos share a picture. The ratio is width over
// height: 1.5 is a card half as wide again as it is high.
Item photo(std::uint64_t id) {
  Item item;
  item.id = id;
  item.preview_url = "https://img.test/preview/" + std::to_string(id) + ".jpg";
  item.full_url = "https://img.test/full/" + std::to_string(id) + ".jpg";
  item.preview_ratio = 1.5;
  return item;
}

// Only the count is set; `items_flat`, the list of photo ids, stays as it is by default. A test
// that looks at the ids has to fill it in itself, as the drop test does.
Collection collection(std::uint64_t id, std::string title, std::uint32_t count) {
  Collection c;
  c.id = id;
  c.title = std::move(title);
  c.items_count = count;
  return c;
}

// A signed-in root with photos 1 to 6, already laid out so that there are cards to grab. Tests
// write straight into the state, which tells the window nothing, so tree() and has() notify and
// lay out before they look. Calls such as bounds() and style() go directly to the window, so a
// test that changed the state must first bring the layout up to date, through one of these helpers
// or by hand.
struct SidebarRoot : RenderedRoot {
  SidebarRoot() {
    view().core.state.signed_in = true;
    for (std::uint64_t i = 1; i <= 6; ++i) view().core.state.items.push_back(photo(i));
    window->layout();
  }
  std::string tree() {
    window->notify();
    window->layout();
    return window->dump_tree();
  }
  bool has(const uikit::IdPath& path) {
    window->notify();
    window->layout();
    return window->element(path) != nullptr;
  }
  // The texts of the sidebar's scroll list, in order.
  std::vector<std::string> texts() {
    // Reads the dump line by line. Quoted texts count only from the "sidebar-items" line on, and
    // the loop stops at "theme-bar" before reading its quotes, so the label of the theme switch is
    // never among them. The text lies between the first and last quote of a line: with quotes at 2
    // and 8, the 5 characters from 3 on are taken, as for "Trips".
    std::istringstream lines(tree());
    std::vector<std::string> out;
    bool in_list = false;
    for (std::string line; std::getline(lines, line);) {
      if (line.find("sidebar-items") != std::string::npos) in_list = true;
      if (line.find("theme-bar") != std::string::npos) break;
      const std::size_t quote = line.find('"');
      if (in_list && quote != std::string::npos)
        out.push_back(line.substr(quote + 1, line.rfind('"') - quote - 1));
    }
    return out;
  }
  // `while_dragging` runs once the drag has started.
  void drag(const uikit::IdPath& from, const uikit::IdPath& to,
            const std::function<void()>& while_dragging = {}) {
    const uikit::Point start = window->center_of(from);
    window->mouse_down(start, uikit::MouseButton::Left);
    // Goes 2 px beyond the distance at which a press turns into a drag, so that the drag has begun
    // before `while_dragging` runs and before the pointer heads for the target.
    window->mouse_move({start.x + uikit::drag_distance() + 2, start.y});
    if (while_dragging) while_dragging();
    window->move_to(to);
    window->release(to);
  }
};

TEST(Sidebar, HeadersCountsSpacersAndBadges) {
  // Counts of 0 get no badge: "Trips" stands alone while the other collection is followed by "12",
  // and Favorites shows "1" only in the second row. The collections and sources headers stay with
  // a 0, but the searches header appears only when there is a saved search.
  struct Row {
    const char* name;
    std::vector<Collection> collections;
    std::vector<SavedSearch> searches;
    std::vector<Source> sources;
    std::uint32_t favorites;
    std::vector<std::string> texts;
  };
  // The long collection title of 20 characters is cut to its first 16 and an ellipsis, 17 in all.
  // The source title is longer still and is shown in full, so the cut belongs to collections only.
  const Row rows[] = {
      {"nothing",
       {},
       {},
       {},
       0,
       {"All", "Favorites", "Downloads", "COLLECTIONS (0)", "SOURCES (0)"}},
      {"a collection of 0 and one of 12, a search, two sources, one favourite",
       {collection(7, "Trips", 0), collection(8, "A title of seventeen", 12)},
       {SavedSearch{.query = "forest"}},
       {Source{.id = 3, .title = "A source with a rather long title"},
        Source{.id = 4, .title = "B"}},
       1,
       {"All", "Favorites", "1", "Downloads", "COLLECTIONS (2)", "Trips", "A title of seven…", "12",
        "SEARCHES (1)", "forest", "×", "SOURCES (2)", "A source with a rather long title", "B"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SidebarRoot root;
    root.view().core.state.collections = row.collections;
    root.view().core.settings.saved_searches = row.searches;
    root.view().core.state.sources = row.sources;
    root.view().core.state.favorites_count = row.favorites;
    EXPECT_EQ(root.texts(), row.texts);
    EXPECT_TRUE(root.has({"sidebar", "sidebar-items", "new-collection"}));
    // The last child of the list is the 10 px spacer; one follows the collections too.
    const auto list = root.window->bounds({"sidebar-items"});
    ASSERT_TRUE(list);
    // The list keeps this size with few rows or many. Of the window's 800 px in height it leaves
    // 35 below for the theme bar.
    EXPECT_EQ(list->size, (uikit::Size{210, 765}));
  }
}

TEST(Sidebar, NoSidebarSignedOutOrHidden) {
  SidebarRoot root;
  EXPECT_EQ(root.window->bounds({"sidebar"})->size, (uikit::Size{210, 800}));
  root.view().core.settings.sidebar_hidden = true;
  EXPECT_FALSE(root.has({"sidebar"}));
  // Shown again before signing out, so that the second absence is due to the sign-out alone.
  root.view().core.settings.sidebar_hidden = false;
  root.view().core.state.signed_in = false;
  EXPECT_FALSE(root.has({"sidebar"}));
}

// The row is chosen by the view mode first. A query left over in Downloads or in a collection
// lights no saved search; only search results do, and then the query must match exactly, with case
// and spaces. The colour of a saved search plays no part, so "forest" lights rows 1 and 2 but not
// row 0, "Forest". A source is matched by its id, whatever title the mode carries.
TEST(Sidebar, OnlyTheRowOfTheShownListIsActive) {
  SidebarRoot root;
  Lumora& view = root.view();
  view.core.state.collections = {collection(7, "Seven", 2), collection(9, "Nine", 0)};
  view.core.state.sources = {Source{.id = 3, .title = "Three"}};
  view.core.settings.saved_searches = {SavedSearch{.query = "Forest"},
                                       SavedSearch{.query = "forest"},
                                       SavedSearch{.query = "forest", .color = "Red"}};
  struct Row {
    const char* name;
    ViewMode mode;
    std::optional<std::string> query;
    std::vector<uikit::ElementId> active;
  };
  const Row rows[] = {
      {"All", view::All{}, std::nullopt, {"all"}},
      {"Favorites", view::Favorites{}, std::nullopt, {"favorites"}},
      {"Downloads", view::Downloads{}, "forest", {"downloads"}},
      {"collection 7", view::Collection{.id = 7}, "forest", {id("collection", 7)}},
      {"source 3 by id", view::Source{.title = "other", .id = 3}, std::nullopt, {id("source", 3)}},
      {"results for forest: both searches of that exact query",
       view::SearchResults{},
       "forest",
       {id("saved-search", 1), id("saved-search", 2)}},
      {"results for ' forest'", view::SearchResults{}, " forest", {}},
  };
  // Each row in the list has to be named here, since the loop checks the inactive ones too. A row
  // added to the state above but not here would go unchecked.
  const std::vector<uikit::ElementId> all_rows = {"all",
                                                  "favorites",
                                                  "downloads",
                                                  id("collection", 7),
                                                  id("collection", 9),
                                                  id("source", 3),
                                                  id("saved-search", 0),
                                                  id("saved-search", 1),
                                                  id("saved-search", 2)};
  const ui::ThemePalette& palette = ui::palette_for_theme(view.core.settings.theme);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    view.core.state.view_mode = row.mode;
    view.core.state.search_query = row.query;
    // Parks the pointer to the right of the 210 px sidebar: a hovered row has the same colours as
    // the active one and would spoil the check.
    root.window->mouse_move({600, 400});
    root.window->notify();
    root.window->layout();
    for (const uikit::ElementId& row_id : all_rows) {
      SCOPED_TRACE(uikit::to_string(row_id));
      const bool active =
          std::find(row.active.begin(), row.active.end(), row_id) != row.active.end();
      const auto style = root.window->style({"sidebar-items", row_id});
      ASSERT_TRUE(style);
      EXPECT_EQ(style->style.background == palette.accent, active);
      EXPECT_EQ(style->text.color, active ? palette.accent_text : palette.sidebar_text);
    }
  }
}

TEST(Sidebar, HoveringARowGivesTheActiveLook) {
  SidebarRoot root;
  Lumora& view = root.view();
  // Favorites is the shown list, so collection 7 is not active by itself and can get the accent
  // colours only from the pointer.
  view.core.state.view_mode = view::Favorites{};
  view.core.state.collections = {collection(7, "Seven", 2)};
  root.window->layout();
  const ui::ThemePalette& palette = ui::palette_for_theme(view.core.settings.theme);
  root.window->move_to({id("collection", 7)});
  root.window->layout();
  const auto row = root.window->style({id("collection", 7)});
  EXPECT_EQ(row->style.background, palette.accent);
  EXPECT_EQ(row->text.color, palette.accent_text);
}

TEST(Sidebar, TheThemeSwitchFlipsSavesAndNamesTheMode) {
  SidebarRoot root;
  // The theme the view last asked to save.
  const auto saved_theme = [&]() -> std::optional<Theme> {
    // Looks at the kept steps and not at the settings, since the switch has to do both: change the
    // theme in memory and ask for it to be saved. The last save counts if there are several.
    const auto saved = testing::steps_of<step::SaveSettings>(root.steps());
    if (saved.empty()) return std::nullopt;
    return saved.back().settings.theme;
  };
  EXPECT_NE(root.tree().find("\"DARK MODE\""), std::string::npos);
  root.window->click({"theme-switch"});
  EXPECT_EQ(root.view().core.settings.theme, Theme::White);
  EXPECT_EQ(saved_theme(), Theme::White);
  EXPECT_NE(root.tree().find("\"WHITE MODE\""), std::string::npos);
  // Called for its layout only, so that the border is read from the new theme's render. The white
  // theme draws a 1 px line at the right edge, the dark one none.
  root.tree();
  EXPECT_EQ(root.window->style({"sidebar"})->style.border.right, 1);
  root.window->click({"theme-switch"});
  EXPECT_EQ(root.view().core.settings.theme, Theme::Dark);
  EXPECT_EQ(saved_theme(), Theme::Dark);
  root.tree();
  EXPECT_EQ(root.window->style({"sidebar"})->style.border.right, 0);
}

TEST(Sidebar, FixedRowsAndNewCollection) {
  SidebarRoot root;
  Lumora& view = root.view();
  // Search focus and two open menus are set up front to show what a click on a row clears: the
  // menus close, the search focus stays.
  view.popups.search_focused = true;
  view.popups.color_menu_open = view.popups.bulk_collections_menu_open = true;
  const std::uint64_t before = view.core.state.request_counter;
  (void)root.steps();
  root.window->click({"all"});
  EXPECT_EQ(view.core.state.request_counter, before + 1) << "All again asks for page 1 again";
  const std::vector<LoadItems> asked = testing::listings(root.steps());
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].source, ItemsSource{source::All{}});
  EXPECT_FALSE(view.popups.color_menu_open || view.popups.bulk_collections_menu_open);
  EXPECT_TRUE(view.popups.search_focused);
  root.window->click({"downloads"});
  EXPECT_TRUE(std::holds_alternative<view::Downloads>(view.core.state.view_mode));
  root.window->click({"favorites"});
  EXPECT_TRUE(std::holds_alternative<view::Favorites>(view.core.state.view_mode));
  root.window->click({"new-collection"});
  ASSERT_TRUE(view.popups.collection_dialog);
  EXPECT_EQ(view.popups.collection_dialog->kind, CollectionDialogKind::NewCollection);
}

// The remove button sits with the row that starts a search, so its click must not count as a click
// on the row too: neither the request counter nor the list of asked listings may change.
TEST(Sidebar, RemovingASavedSearchNeverSearchesAndTheRowsMoveUp) {
  SidebarRoot root;
  Lumora& view = root.view();
  view.core.settings.saved_searches = {SavedSearch{.query = "one"}, SavedSearch{.query = "two"},
                                       SavedSearch{.query = "three"}};
  const std::uint64_t before = view.core.state.request_counter;
  root.window->layout();
  (void)root.steps();
  root.window->click({id("remove-search", 0)});
  EXPECT_EQ(view.core.state.request_counter, before);
  EXPECT_TRUE(testing::listings(root.steps()).empty());
  EXPECT_EQ(view.core.settings.saved_searches.size(), 2u);
  const std::vector<std::string> texts = root.texts();
  const auto at = std::find(texts.begin(), texts.end(), "SEARCHES (2)");
  ASSERT_NE(at, texts.end());
  // Each saved search gives two texts, its query and its "×", so the two that are left fill the
  // four places after the header.
  EXPECT_EQ(std::vector<std::string>(at + 1, at + 5),
            (std::vector<std::string>{"two", "×", "three", "×"}));
  // Row ids are positions in the list, not lasting names. With "one" gone, "two" is row 0 and
  // "three" is row 1, so there is no row 2 any more.
  EXPECT_FALSE(root.has({id("saved-search", 2)}));

  // Row 1 was "two" before the removal; it must now search for "three", in the state and in the
  // input field alike.
  root.window->click({id("saved-search", 1)});
  EXPECT_EQ(view.core.state.request_counter, before + 1);
  EXPECT_EQ(view.core.state.search_query, "three");
  EXPECT_EQ(view.controls.search_input.text(), "three");
}

// A grabbed card that is part of the selection brings the whole selection, in ascending order: 5,
// 2, 4 arrive as 2, 4, 5. A card outside it goes alone, and the selection is left out: card 1 with
// 2, 3, 4 selected adds only 1. In a collection the new ids go after those it has, so 3 and 1
// dropped on "9" give "9,1,3".
TEST(Sidebar, PhotosDroppedOnFavoritesOrACollectionOnly) {
  struct Row {
    const char* name;
    std::vector<std::uint64_t> selection;
    std::uint64_t grabbed;
    uikit::ElementId target;
    std::vector<std::string> favorites;
    std::string collection_items;
  };
  const Row rows[] = {
      {"an unselected card alone", {2, 3, 4}, 1, "favorites", {"1"}, "9"},
      {"a selected card: the selection, ascending",
       {5, 2, 4},
       4,
       "favorites",
       {"2", "4", "5"},
       "9"},
      {"onto a collection", {3, 1}, 3, id("collection", 7), {}, "9,1,3"},
      {"onto All: nothing", {3, 1}, 3, "all", {}, "9"},
      {"onto Downloads: nothing", {}, 3, "downloads", {}, "9"},
      {"onto a source: nothing", {}, 3, id("source", 4), {}, "9"},
      {"onto a header: nothing", {}, 3, "new-collection", {}, "9"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SidebarRoot root;
    Lumora& view = root.view();
    Collection trips = collection(7, "Trips", 1);
    // Starts with one id, so that a drop that appends can be told from one that replaces, and an
    // untouched collection still reads "9".
    trips.items_flat = "9";
    view.core.state.collections = {trips};
    view.core.state.sources = {Source{.id = 4, .title = "Four"}};
    view.core.state.selection = {row.selection.begin(), row.selection.end()};
    view.popups.search_focused = true;
    root.window->layout();
    // Opened once the drag is under way: the press itself closes menus it lands outside of.
    root.drag({id("card", row.grabbed)}, {row.target},
              [&] { view.popups.color_menu_open = view.popups.bulk_collections_menu_open = true; });
    EXPECT_EQ(view.core.state.favorite_ids, row.favorites);
    EXPECT_EQ(view.core.state.collections[0].items_flat, row.collection_items);
    // The favourites start empty and the collection at "9", so any other expected value means the
    // drop was taken. Only then do the menus close; after a drop on All, Downloads, a source or a
    // header they are still open.
    const bool dropped = !row.favorites.empty() || row.collection_items != "9";
    EXPECT_EQ(view.popups.color_menu_open, !dropped);
    EXPECT_TRUE(view.popups.search_focused);
  }
}

// Three selected photos dragged onto a collection: one addition each is asked of the service,
// and the row counts them at once; the service's answers change nothing more.
TEST(Sidebar, ThreePhotosDraggedOntoACollectionReachTheService) {
  SidebarRoot root;
  Lumora& view = root.view();
  view.core.state.collections = {collection(7, "Trips", 0)};
  const std::vector<std::uint64_t> dragged = {2, 3, 5};
  view.core.state.selection = {dragged.begin(), dragged.end()};
  root.window->notify();
  root.window->layout();
  (void)root.steps();
  // Grabs photo 3, the middle one of the selection, so that all three travel together.
  const uikit::Point start = root.window->center_of({id("card", dragged[1])});
  root.window->mouse_down(start, uikit::MouseButton::Left);
  root.window->mouse_move({start.x + uikit::drag_distance() + 2, start.y});
  root.window->move_to({id("collection", 7)});
  root.window->release({id("collection", 7)});

  const std::vector<LibraryEdit> added = testing::library_edits(root.steps());
  EXPECT_EQ(added, (std::vector<LibraryEdit>{library_edit::AddToCollection{7, 2},
                                             library_edit::AddToCollection{7, 3},
                                             library_edit::AddToCollection{7, 5}}));
  // The count goes from 0 to 3 before any answer has come.
  EXPECT_EQ(view.core.state.collections[0].items_count, 3u);
  // Each edit is answered in turn with itself. The count must stay at 3: counting again on the
  // answers would make it 6.
  for (const LibraryEdit& edit : added) {
    root.send(msg::RequestAnswered{LibraryEdited{.edit = edit}});
  }
  EXPECT_EQ(view.core.state.collections[0].items_count, 3u);
  root.window->notify();
  root.window->layout();
  // The quotes are part of the search, so only a text that is exactly 3 matches, not a longer one
  // with a 3 in it.
  EXPECT_NE(root.window->dump_tree().find("\"3\""), std::string::npos) << "the row's badge";
}

// Draws the sidebar in both themes and saves a PNG of each beside the test program for a person to
// look at. The pictures are not compared with stored ones; the test itself checks that they could
// be written and the colour of one pixel.
TEST(SidebarPictures, BothThemes) {
  for (const Theme theme : {Theme::White, Theme::Dark}) {
    SidebarRoot root;
    Lumora& view = root.view();
    view.core.settings.theme = theme;
    // Collection 8 is the active row while the pointer is later put on Downloads, so each picture
    // shows the active look and the hover look at once.
    view.core.state.view_mode = view::Collection{.id = 8};
    view.core.state.favorites_count = 24;
    view.core.state.ledger_entries = LedgerEntries{
        Entry{.item = Item{.id = 1}}, Entry{.item = Item{.id = 2}}, Entry{.item = Item{.id = 3}}};
    view.core.state.collections = {collection(7, "Trips", 0),
                                   collection(8, "Mountains at dawn light", 128)};
    view.core.settings.saved_searches = {SavedSearch{.query = "forest"},
                                         SavedSearch{.query = "a very long saved search"}};
    view.core.state.sources = {Source{.id = 3, .title = "Open Photos"},
                               Source{.id = 4, .title = "Free Pictures"}};
    root.window->notify();
    root.window->layout();
    root.window->move_to({"downloads"});
    // 260 px wide: the 210 of the sidebar and 50 of what lies next to it, so that its right edge
    // is in the picture.
    const QImage frame = root.window->render().copy(0, 0, 260, 800);
    const QString name = theme == Theme::White ? "sidebar-white.png" : "sidebar-dark.png";
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    EXPECT_TRUE(frame.save(path, "PNG")) << path.toStdString();
    // A point within the sidebar's width and 10 px above the bottom of the window, below the
    // scroll list, where the bar's background shows.
    const QColor bar = frame.pixelColor(100, 790);
    EXPECT_EQ(bar.rgb(), theme == Theme::White ? QColor(0xff, 0xff, 0xff).rgb()
                                               : QColor(0x22, 0x24, 0x27).rgb());
  }
}

}  // namespace
}  // namespace lumora::app
