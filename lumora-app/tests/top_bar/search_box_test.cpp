// The search box: its two forms and the star, the recent-searches dropdown with its filter and
// rows, the focus and press flags, and the search road to the photo service with real keys.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumora/app/shell/actions.hpp"
#include "lumora/app/ui/top_bar/search_box.hpp"
#include "top_bar/top_bar_fixture.hpp"
#include "uikit/element.hpp"

namespace lumora::app {
namespace {

using testing::TopBarRoot;
using uikit::hex;
using uikit::id;

// Window coordinates over the grid, clear of the search box and its dropdown, so a press here
// reaches the root, which then takes the focus from the input.
constexpr uikit::Point away_from_the_box{700, 600};

// The dropdown's rows as drawn: the number of each id and the text it shows.
struct Row {
  // The index into the stored recent searches, not the row's place in the dropdown: with "black
  // cat", "dog", "CATS" filtered by "cat", the rows carry 0 and 2.
  std::uint64_t number;
  std::string text;
  bool operator==(const Row&) const = default;
};
// GoogleTest finds this by argument-dependent lookup, so a failed comparison prints a row as `2
// CATS` instead of raw bytes.
void PrintTo(const Row& row, std::ostream* out) { *out << row.number << " " << row.text; }

// Reads the rows from the element tree of the last layout, so lay the window out after a change
// before calling it. An undrawn menu and a menu without rows both give an empty list; tests that
// must tell them apart look up "recent-menu" themselves.
std::vector<Row> dropdown_rows(const uikit::TestWindow& window) {
  std::vector<Row> rows;
  const uikit::Element* menu = window.element({"recent-menu"});
  if (!menu) return rows;
  for (const uikit::Element* e = menu->first_child(); e; e = e->next_sibling()) {
    const auto row_id = e->element_id();
    // The header is a child of the menu too; only children named "recent" are rows.
    if (!row_id || row_id->name != "recent") continue;
    // The cast is unchecked: it relies on the text being a row's first child, so a change to the
    // row's layout has to be followed here.
    const auto* text = static_cast<const uikit::Text*>(e->first_child());
    rows.push_back(Row{*row_id->number, std::string(text->content())});
  }
  return rows;
}

// The filter returns indices into the stored list, in ascending order, rather than the strings. "
// Cat " is trimmed and lower-cased to "cat", which is found in "black cat" (0) and in "CATS"
// lower-cased (2).
TEST(RecentSearchFilter, TrimmedLowerCasedSubstringInStoredOrder) {
  struct Case {
    const char* typed;
    std::vector<std::string> recent;
    std::vector<std::size_t> matches;
  };
  const Case cases[] = {
      {" Cat ", {"black cat", "dog", "CATS", "sea"}, {0, 2}},
      {"s", {"sea", "cat", "sky"}, {0, 2}},
      {"", {"sea", "cat"}, {0, 1}},
      {" \t ", {"sea", "cat"}, {0, 1}},
      {"sea", {"sea", "seal", "a sea"}, {0, 1, 2}},
      {"zebra", {"sea", "cat"}, {}},
      {"\u00c9T\u00c9", {"l'\u00e9t\u00e9 indien", "ete"}, {0}},
      {"\u00dfe", {"STRASSE", "stra\u00dfe"}, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(ui::matching_recent_searches(c.recent, c.typed), c.matches);
  }
}

TEST(SearchBox, InactiveAndActiveFormsAndTheStar) {
  struct Form {
    const char* name;
    bool focused;
    const char* text;
    bool active;
  };
  // The box is active when it has the focus or holds text. The star follows the text alone, and
  // blanks count as text for it.
  const Form forms[] = {
      {"empty without focus", false, "", false},
      {"empty with focus", true, "", true},
      {"text without focus", false, "sea", true},
      {"blanks with focus", true, "   ", true},
  };
  for (const Theme theme : {Theme::White, Theme::Dark}) {
    const bool white = theme == Theme::White;
    for (const Form& form : forms) {
      SCOPED_TRACE(std::string(form.name) + (white ? ", white" : ", dark"));
      // A fresh root for each combination keeps the focus and text of one form from leaking into
      // the next.
      TopBarRoot root(theme);
      Lumora& view = root.view();
      uikit::TestWindow& window = *root.window;
      view.controls.search_input.set_text(form.text);
      if (form.focused) view.controls.search_input.focus(window);
      window.layout();
      window.layout();  // the focus event's re-render
      // The box draws its form from this flag, so the measurements below mean nothing if the flag
      // has not followed the input's focus.
      ASSERT_EQ(view.popups.search_focused, form.focused);

      const uikit::Bounds box = *window.bounds({"search"});
      EXPECT_EQ(box.size, (uikit::Size{207, 22}));
      const auto style = window.style({"search"});
      EXPECT_EQ(style->style.background, form.active ? (white ? hex(0xedecec) : hex(0x33373c))
                                                     : (white ? hex(0xf4f4f4) : hex(0x2a2d31)));
      EXPECT_EQ(style->style.radius, (uikit::Corners<float>{4, 4, 4, 4}));
      EXPECT_EQ(style->text.color, white ? hex(0x73767b) : hex(0xbebfc3));

      const uikit::Element* icon = window.element({"search"})->first_child();
      ASSERT_EQ(icon->kind(), uikit::ElementKind::Svg);
      EXPECT_EQ(static_cast<const uikit::Svg*>(icon)->path(),
                white ? "images/white/search.svg" : "images/dark/search.svg");
      // The icon and the input's left edge move together: 65 and 81 in the inactive form, 10 and
      // 30 in the active one.
      EXPECT_EQ(icon->style().inset.left, form.active ? 10 : 65);
      EXPECT_EQ(icon->style().inset.top, 5);

      // The input fills the box between its paddings.
      const QLineEdit* edit = window.input_widget(view.controls.search_input);
      ASSERT_NE(edit, nullptr);
      EXPECT_EQ(edit->placeholderText(), "Search");
      const float left = form.active ? 30 : 81;
      // Room for the star: its 20 pixels of width and the 4 between it and the box's right edge.
      // An active box with text leaves the input 207 - 30 - 24 = 153 pixels, an active empty one
      // 177, an inactive one 126.
      const float right = std::string(form.text).empty() ? 0 : 24;
      EXPECT_EQ(edit->geometry().x(), box.left() + left);
      EXPECT_EQ(edit->geometry().width(), 207 - left - right);

      const auto star = window.bounds({"save-search"});
      EXPECT_EQ(star.has_value(), !std::string(form.text).empty());
      if (star) {
        EXPECT_EQ(*star, (uikit::Bounds{{box.right() - 4 - 20, box.top()}, {20, 22}}));
        EXPECT_EQ(window.style({"save-search"})->text.size, 14);
        EXPECT_NE(window.dump_tree().find("\"\u2606\""), std::string::npos);
        // The colour checked next belongs to the hover state, so the pointer has to be on the star
        // first.
        window.move_to({"save-search"});
        EXPECT_EQ(window.style({"save-search"})->text.color, hex(0x007aff));
      }
    }
  }
}

TEST(SearchBox, FocusListsEveryRecentSearchNewestFirst) {
  // The mouse and the FocusSearch action must end in the same state, so one set of checks serves
  // both.
  for (const char* how : {"click", "FocusSearch"}) {
    SCOPED_TRACE(how);
    TopBarRoot root(Theme::White);
    Lumora& view = root.view();
    view.core.settings.recent_searches = {"black cat", "dog", "CATS"};
    if (std::string(how) == "click") {
      root.click_into_search();
    } else {
      root.window->dispatch_action(FocusSearch{});
      // The first layout lets the focus event arrive and the second draws what it changed; the
      // click helper does its own layout.
      root.window->layout();
      root.window->layout();
    }
    EXPECT_TRUE(view.popups.search_focused);
    EXPECT_TRUE(view.popups.recent_menu_open);
    EXPECT_EQ(dropdown_rows(*root.window),
              (std::vector<Row>{{0, "black cat"}, {1, "dog"}, {2, "CATS"}}));
    const uikit::Bounds box = *root.window->bounds({"search"});
    const uikit::Bounds menu = *root.window->bounds({"recent-menu"});
    // The box is 22 high, so a top offset of 24 leaves a gap of 2. The height is a header of 24
    // and three rows of 26, 102 in all.
    EXPECT_EQ(menu, (uikit::Bounds{{box.left(), box.top() + 24}, {207, 24 + 3 * 26}}));
    EXPECT_EQ(root.window->style({"recent-menu"})->style.background, hex(0xffffff));
    EXPECT_EQ(root.window->style({"recent-menu"})->shadows.size(), 2u);
    EXPECT_NE(root.window->dump_tree().find("\"RECENT SEARCHES\""), std::string::npos);
    // Read before the pointer moves, so that the colour after it can only come from the hover.
    EXPECT_EQ(root.window->style({id("recent", 1)})->style.background, hex(0xffffff));
    root.window->move_to({id("recent", 1)});
    EXPECT_EQ(root.window->style({id("recent", 1)})->style.background, hex(0xe7e7e7));
  }

  // Nothing remembered: nothing drops down, though the flag is up.
  TopBarRoot empty;
  empty.click_into_search();
  // The flag says the dropdown may show; drawing it also takes at least one matching row.
  EXPECT_TRUE(empty.view().popups.recent_menu_open);
  EXPECT_TRUE(empty.window->find({"recent-menu"}).empty());
}

TEST(SearchBox, TypingFiltersTheDropdownAndAMatchBringsItBack) {
  TopBarRoot root;
  Lumora& view = root.view();
  uikit::TestWindow& window = *root.window;
  view.core.settings.recent_searches = {"black cat", "dog", "CATS", "sea"};
  root.click_into_search();
  window.type(view.controls.search_input, " Cat ");
  window.layout();
  EXPECT_EQ(dropdown_rows(window), (std::vector<Row>{{0, "black cat"}, {2, "CATS"}}));

  // Typed after " Cat ", this makes the filter "cat zz", which matches nothing. The menu goes but
  // its flag stays up, which is why two backspaces are enough to bring the rows back.
  window.type(view.controls.search_input, "zz");
  window.layout();
  EXPECT_TRUE(window.find({"recent-menu"}).empty());
  EXPECT_TRUE(view.popups.recent_menu_open);
  window.key_into(view.controls.search_input, Qt::Key_Backspace);
  window.key_into(view.controls.search_input, Qt::Key_Backspace);
  window.layout();
  EXPECT_EQ(dropdown_rows(window).size(), 2u) << "back without another click";

  // Blanks list everything and show the star, which then saves nothing.
  view.controls.search_input.set_text("   ");
  // The text was set from code and not typed, so the view is told to render again before the
  // layout.
  window.notify();
  window.layout();
  EXPECT_EQ(dropdown_rows(window).size(), 4u);
  window.click({"save-search"});
  // The blanks trim to an empty query: nothing is stored, and no toast appears, neither for a save
  // nor for a duplicate.
  EXPECT_TRUE(view.core.settings.saved_searches.empty());
  EXPECT_TRUE(view.core.toasts.empty());
}

TEST(SearchBox, EnterClosesTheDropdownKeepsTheFocusAndAPressReopensIt) {
  // Ctrl+Enter has to behave exactly as plain Enter does here.
  for (const auto modifiers : {Qt::NoModifier, Qt::ControlModifier}) {
    SCOPED_TRACE(modifiers == Qt::NoModifier ? "Enter" : "Ctrl+Enter");
    TopBarRoot root;
    Lumora& view = root.view();
    uikit::TestWindow& window = *root.window;
    view.core.settings.recent_searches = {"cat"};
    root.click_into_search();
    window.type(view.controls.search_input, "ca");
    // Raised by hand so that the search has something to clear. The third flag is the control: it
    // shows that a search lowers particular flags and not every popup's.
    view.popups.color_menu_open = true;
    view.popups.bulk_collections_menu_open = true;
    view.popups.collections_menu_open = true;
    window.key_into(view.controls.search_input, Qt::Key_Return, modifiers);
    ASSERT_TRUE(root.answer_listings());
    window.layout();
    EXPECT_FALSE(view.popups.recent_menu_open);
    EXPECT_FALSE(view.popups.color_menu_open);
    EXPECT_FALSE(view.popups.bulk_collections_menu_open);
    EXPECT_TRUE(view.popups.collections_menu_open) << "not a flag a search clears";
    EXPECT_TRUE(view.popups.search_focused);
    EXPECT_TRUE(view.controls.search_input.is_focused(window));
    EXPECT_TRUE(window.find({"recent-menu"}).empty());
    // The typed query goes to the front as its own entry; being a part of "cat" does not merge the
    // two.
    EXPECT_EQ(view.core.settings.recent_searches, (std::vector<std::string>{"ca", "cat"}));

    // The input still has the focus, so no focus event comes: the press itself must reopen the
    // dropdown.
    root.click_into_search();
    EXPECT_TRUE(view.popups.recent_menu_open);
    EXPECT_EQ(dropdown_rows(window), (std::vector<Row>{{0, "ca"}, {1, "cat"}}));
    // A press on the open dropdown's box closes it and opens it again.
    window.press({"search"});
    window.release({"search"});
    EXPECT_TRUE(view.popups.recent_menu_open);
  }
}

TEST(SearchBox, StarPressReachesNothingBeneathAndSavesOnce) {
  TopBarRoot root;
  Lumora& view = root.view();
  uikit::TestWindow& window = *root.window;
  root.click_into_search();
  window.type(view.controls.search_input, "  sunset ");
  // Enter closes the dropdown but keeps the focus. From this state a press that leaked through the
  // star would show, either by reopening the dropdown or by moving the focus to the root.
  window.key_into(view.controls.search_input, Qt::Key_Return);
  ASSERT_TRUE(root.answer_listings());
  window.layout();
  ASSERT_FALSE(view.popups.recent_menu_open);

  window.press({"save-search"});
  EXPECT_FALSE(view.popups.recent_menu_open) << "the box's own press handler ran";
  EXPECT_TRUE(view.controls.search_input.is_focused(window)) << "the root took the focus";
  window.release({"save-search"});
  ASSERT_EQ(view.core.settings.saved_searches.size(), 1u);
  EXPECT_EQ(view.core.settings.saved_searches[0].query, "sunset");
  // Taken from the newest save step the view issued, so it proves that saving was requested and
  // not only that the list in memory changed.
  EXPECT_EQ(root.saved_settings()->saved_searches.size(), 1u);
  ASSERT_FALSE(view.core.toasts.empty());
  EXPECT_EQ(view.core.toasts.back().message, "Search saved");

  // The query, trimmed to "sunset" as before, is already in the list, so the count stays at one
  // and only the toast differs.
  window.click({"save-search"});
  EXPECT_EQ(view.core.settings.saved_searches.size(), 1u);
  EXPECT_EQ(view.core.toasts.back().message, "Already saved");
}

TEST(SearchBox, RowClickSearchesTheQueryAndMovesItToTheFront) {
  TopBarRoot root;
  Lumora& view = root.view();
  uikit::TestWindow& window = *root.window;
  // The feed puts cards under the dropdown; without them the check that no item opened would prove
  // nothing.
  ASSERT_TRUE(root.show_feed());
  view.core.settings.recent_searches = {"sea", "cat", "sky"};
  root.click_into_search();
  // The row lies over the grid's cards: the click must not open one.
  window.click({id("recent", 1)});
  EXPECT_EQ(view.controls.search_input.text(), "cat");
  EXPECT_FALSE(view.popups.recent_menu_open);
  ASSERT_TRUE(root.answer_listings());
  EXPECT_FALSE(view.core.state.opened_item);
  // "cat" is moved from index 1 and not copied, so the list keeps three entries and the others
  // keep their order.
  EXPECT_EQ(view.core.settings.recent_searches, (std::vector<std::string>{"cat", "sea", "sky"}));
  // Skips next-page requests, which the grid's paging may add around a reload, so this is the
  // search's own first page.
  const std::optional<LoadItems> listing = root.last_listing();
  ASSERT_TRUE(listing);
  const auto* search = std::get_if<source::Search>(&listing->source);
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(search->query, "cat");
  window.layout();
  EXPECT_TRUE(window.find({"recent-menu"}).empty());
}

TEST(SearchBox, PressOnTheDropdownHeaderOpensNoCardBeneath) {
  TopBarRoot root;
  Lumora& view = root.view();
  uikit::TestWindow& window = *root.window;
  ASSERT_TRUE(root.show_feed());
  view.core.settings.recent_searches = {"sea"};
  // Scrolled a little, so that cards pass under the bar and the header.
  view.controls.grid_scroll_handle.set_offset({0, -40});
  root.click_into_search();
  const uikit::Bounds menu = *window.bounds({"recent-menu"});
  // Halfway down the 24-pixel header, above the first row.
  const uikit::Point at{menu.left() + 100, menu.top() + 12};
  bool over_a_card = false;
  for (const Item& item : view.core.state.items) {
    const auto card = window.bounds({id("card", item.id)});
    over_a_card = over_a_card || (card && card->contains(at));
  }
  // Guards the test itself: with no card under the point, the press could not open one and the
  // test would pass for nothing.
  ASSERT_TRUE(over_a_card);
  window.mouse_down(at, uikit::MouseButton::Left);
  window.mouse_up(at, uikit::MouseButton::Left);
  window.layout();
  EXPECT_FALSE(view.core.state.opened_item);
  EXPECT_TRUE(view.popups.recent_menu_open);
}

TEST(SearchBox, LosingTheFocusClosesTheDropdown) {
  TopBarRoot root;
  Lumora& view = root.view();
  uikit::TestWindow& window = *root.window;
  view.core.settings.recent_searches = {"sea"};
  root.click_into_search();
  // Opened again by a press on the box, then the focus goes elsewhere without a press.
  window.press({"search"});
  window.release({"search"});
  ASSERT_TRUE(view.popups.recent_menu_open);
  // Moves the focus from code, with no mouse press, so only the handling of the lost focus can
  // close the dropdown.
  window.focus(view.controls.focus_handle);
  window.layout();
  window.layout();
  EXPECT_FALSE(view.popups.search_focused);
  EXPECT_FALSE(view.popups.recent_menu_open);
  EXPECT_TRUE(window.find({"recent-menu"}).empty());

  // A press on the grid takes the focus to the root and closes it too.
  root.click_into_search();
  ASSERT_TRUE(view.popups.recent_menu_open);
  window.mouse_down(away_from_the_box, uikit::MouseButton::Left);
  window.mouse_up(away_from_the_box, uikit::MouseButton::Left);
  window.layout();
  EXPECT_FALSE(view.popups.search_focused);
  EXPECT_FALSE(view.popups.recent_menu_open);
}

// The round trip to the service: its answer is what the grid then lists.
TEST(SearchBox, TypedQueryAndEnterListTheServicesResults) {
  testing::ServedTopBar root;
  Lumora& view = root.view();
  uikit::TestWindow& window = *root.window;
  ASSERT_TRUE(root.show_feed());
  root.click_into_search();
  window.type(view.controls.search_input, "cat");
  window.key_into(view.controls.search_input, Qt::Key_Return);
  // Waits for the loading flags to drop and the jobs to finish; before that the state could still
  // hold the feed's items.
  ASSERT_TRUE(root.lists_settled());

  // This fixture reads the requests the service received, so the path and query are checked as
  // sent, not as the view meant them.
  const auto search = root.last_listing();
  ASSERT_TRUE(search);
  EXPECT_EQ(search->path, "/api/v2/items/search.json");
  EXPECT_EQ(search->param("query"), "cat");
  EXPECT_TRUE(std::holds_alternative<view::SearchResults>(view.core.state.view_mode));
  // Stops here on an empty answer, which would let the loop pass unchecked and make items[0] below
  // invalid.
  ASSERT_FALSE(view.core.state.items.empty());
  for (const Item& item : view.core.state.items) {
    // An item without a description counts as empty text and fails the check.
    EXPECT_NE(item.description.value_or("").find("cat"), std::string::npos) << item.id;
  }
  EXPECT_EQ(view.core.settings.recent_searches, (std::vector<std::string>{"cat"}));
  // Loaded from the settings file in the temporary folder, so the write has to have reached the
  // disk.
  EXPECT_EQ(root.saved_settings().recent_searches, (std::vector<std::string>{"cat"}));
  // The grid shows them under the bar, and the box keeps the query.
  window.layout();
  EXPECT_TRUE(window.bounds({id("card", view.core.state.items[0].id)}));
  EXPECT_EQ(window.input_widget(view.controls.search_input)->text(), "cat");
  EXPECT_TRUE(window.find({"shuffle"}).empty());
}

}  // namespace
}  // namespace lumora::app
