// The top bar: its frame in both themes, where the buttons sit, Shuffle by view and flag, the
// sidebar toggle and the app menu button, and the chips centred on the whole bar while they fit.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "lumora/app/main/global_actions.hpp"
#include "lumora/app/ui/widgets/theme.hpp"
#include "top_bar/top_bar_fixture.hpp"
#include "uikit/element.hpp"

namespace lumora::app {
namespace {

using testing::TopBarRoot;
using uikit::hex;

// Reads the path of the Svg that must be the button's first child. A button that is not drawn, has
// no child, or starts with another kind of element gives an empty string, so the caller's
// comparison fails instead of crashing. The kind has to be checked first, because the static_cast
// checks nothing.
std::string icon_path(const uikit::TestWindow& window, const uikit::IdPath& button) {
  const uikit::Element* e = window.element(button);
  if (!e || !e->first_child() || e->first_child()->kind() != uikit::ElementKind::Svg) return {};
  return std::string(static_cast<const uikit::Svg*>(e->first_child())->path());
}

TEST(TopBar, FrameAndButtonPlacesInBothThemes) {
  struct Row {
    Theme theme;
    uikit::Rgba background;
    float border;
  };
  // The border width differs by theme and feeds the vertical check below, so a change to one moves
  // the other.
  for (const Row& row : {Row{Theme::White, hex(0xffffff), 1}, Row{Theme::Dark, hex(0x1d1f22), 0}}) {
    SCOPED_TRACE(theme_text(row.theme));
    TopBarRoot root(row.theme);
    uikit::TestWindow& window = *root.window;
    const auto nav = window.style({"nav"});
    // The optional is dereferenced from here on. A failed ASSERT leaves the whole test, so the
    // remaining theme is not run.
    ASSERT_TRUE(nav);
    EXPECT_EQ(nav->style.background, row.background);
    EXPECT_EQ(nav->style.border.bottom, row.border);
    EXPECT_EQ(nav->style.border.top + nav->style.border.left + nav->style.border.right, 0);
    if (row.border > 0) {
      EXPECT_EQ(nav->style.border_color, hex(0xe5e5e5));
    }

    // Over the top of the content area, beside the sidebar.
    EXPECT_EQ(*window.bounds({"nav"}), (uikit::Bounds{{210, 0}, {990, 45}}));
    // left is measured from the window's edge, not the bar's: the bar starts at 210, so the menu
    // button at 225 sits 15 into it. The search box is placed from the right, 14 short of the 1200
    // wide window, which puts its left at 979.
    struct Place {
      const char* id;
      float left;
      float width;
    };
    for (const Place& place : {Place{"app-menu", 225, 30}, Place{"toggle-sidebar", 270, 30},
                               Place{"color-field", 305, 150}, Place{"shuffle", 465, 76},
                               Place{"search", 1200 - 14 - 207, 207}}) {
      SCOPED_TRACE(place.id);
      const auto b = window.bounds({"nav", place.id});
      ASSERT_TRUE(b);
      EXPECT_EQ(b->left(), place.left);
      EXPECT_EQ(b->size.width, place.width);
      EXPECT_EQ(b->size.height, 22);
      // Centred in the bar's height less its border.
      EXPECT_EQ(b->top(), (45 - row.border - 22) / 2);
    }
    const auto menu_button = window.style({"app-menu"});
    EXPECT_EQ(menu_button->style.radius, (uikit::Corners<float>{4, 4, 4, 4}));
    // The dump puts a text run in quotes; matching both quotes means the run holds the glyph and
    // nothing else.
    EXPECT_NE(window.dump_tree().find("\"\u2630\""), std::string::npos);
  }
}

TEST(TopBar, ShuffleOnlyInAllAndSourceFeedsSelectedByTheFlag) {
  struct Row {
    const char* name;
    ViewMode mode;
    bool shown;
  };
  const Row rows[] = {
      {"All", view::All{}, true},
      {"a source", view::Source{.title = "Stillframe", .id = 2}, true},
      {"Favorites", view::Favorites{}, false},
      {"Downloads", view::Downloads{}, false},
      {"a collection", view::Collection{.id = 4}, false},
      {"search results", view::SearchResults{}, false},
  };
  for (const Row& row : rows) {
    // The views without the button run with the flag set too, so a set flag alone must not bring
    // the button up.
    for (const bool shuffle : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (shuffle ? ", shuffled" : ""));
      TopBarRoot root(Theme::White);
      root.view().core.state.view_mode = row.mode;
      root.view().core.state.shuffle = shuffle;
      // The state is written directly, past any message, so a new frame has to be laid out before
      // the tree is read.
      root.window->layout();
      const uikit::Element* field = root.window->element({"nav", "color-field"});
      ASSERT_NE(field, nullptr);
      if (!row.shown) {
        EXPECT_TRUE(root.window->find({"shuffle"}).empty());
        EXPECT_EQ(field->next_sibling(), nullptr) << "the colour field ends the left group";
        continue;
      }
      const auto style = root.window->style({"shuffle"});
      ASSERT_TRUE(style);
      EXPECT_EQ(style->style.background, shuffle ? hex(0x007aff) : hex(0xf4f4f4));
      EXPECT_EQ(style->text.color, shuffle ? hex(0xffffff) : hex(0x73767b));
    }
  }
}

// Clicks twice, first with no feed loaded and then with one, since the click closes the bulk menu
// in both cases but asks for a listing only in the second.
TEST(TopBar, ShuffleClickClosesTheMenusAndReloadsShuffled) {
  TopBarRoot root;
  Lumora& view = root.view();
  // Without a listing there is nothing to shuffle: the flag stays.
  view.popups.bulk_collections_menu_open = true;
  root.window->click({"shuffle"});
  EXPECT_FALSE(view.core.state.shuffle);
  EXPECT_FALSE(view.popups.bulk_collections_menu_open);
  EXPECT_TRUE(root.listings().empty());

  ASSERT_TRUE(root.show_feed());
  // Counted after the feed is up, so that the one extra first page below can only come from the
  // click.
  const std::size_t asked = root.first_pages().size();
  view.popups.bulk_collections_menu_open = true;
  view.popups.recent_menu_open = true;  // nothing to list, so nothing drawn to close it
  root.window->click({"shuffle"});
  EXPECT_EQ(root.first_pages().size(), asked + 1);
  ASSERT_TRUE(root.answer_listings());
  EXPECT_TRUE(view.core.state.shuffle);
  EXPECT_FALSE(view.popups.bulk_collections_menu_open);
  // Still set, so the click does not simply clear every popup flag.
  EXPECT_TRUE(view.popups.recent_menu_open);
  // The flag must also travel in the request; set only locally, it would colour the button without
  // asking for a shuffled list.
  EXPECT_EQ(testing::listing_param(*root.last_listing(), "shuffle"), "true");
  root.window->layout();
  EXPECT_EQ(root.window->style({"shuffle"})->style.background, hex(0x007aff));
}

TEST(TopBar, SidebarToggleFlipsSwapsItsIconAndSavesTheSettings) {
  for (const Theme theme : {Theme::White, Theme::Dark}) {
    SCOPED_TRACE(theme_text(theme));
    TopBarRoot root(theme);
    Lumora& view = root.view();
    const std::string folder = theme == Theme::White ? "images/white/" : "images/dark/";
    // Starting hidden, the first click shows the sidebar and the second hides it again, so both
    // values are seen being saved.
    view.core.settings.sidebar_hidden = true;
    view.popups.bulk_collections_menu_open = true;
    root.window->layout();
    EXPECT_EQ(root.window->bounds({"nav"})->left(), 0) << "the bar spans the window";
    // The icon names what a click would do, not the present state: a hidden sidebar gets the show
    // icon.
    EXPECT_EQ(icon_path(*root.window, {"toggle-sidebar"}), folder + "sidebar-show.svg");

    root.window->click({"toggle-sidebar"});
    // The click changes the settings at once, but the icon and the bar's left edge are read from
    // the last frame and need a new one.
    root.window->layout();
    EXPECT_FALSE(view.core.settings.sidebar_hidden);
    ASSERT_TRUE(root.saved_settings());
    EXPECT_FALSE(root.saved_settings()->sidebar_hidden);
    EXPECT_EQ(icon_path(*root.window, {"toggle-sidebar"}), folder + "sidebar-hide.svg");
    EXPECT_EQ(root.window->bounds({"nav"})->left(), 210);
    EXPECT_TRUE(view.popups.bulk_collections_menu_open) << "no popup flag changes";

    root.window->click({"toggle-sidebar"});
    EXPECT_TRUE(root.saved_settings()->sidebar_hidden);
  }
}

// The menu is shown by the program's executor.
TEST(TopBar, AppMenuOpensAtThePointerAndLeavesTheFlags) {
  TopBarRoot root(Theme::White, {.jobs = testing::Jobs::OnRuntime});
  Lumora& view = root.view();
  view.popups.bulk_collections_menu_open = true;
  view.popups.recent_menu_open = true;
  // A click given by id lands on the element's centre, so this is the point where the menu has to
  // open.
  const uikit::Point at = root.window->center_of({"app-menu"});
  root.window->click({"app-menu"});
  // Stops the test unless exactly one menu was recorded, as the lines below index the first.
  ASSERT_EQ(root.platform.popups.size(), 1u);
  EXPECT_EQ(root.platform.popups[0].at, at);
  EXPECT_EQ(root.platform.popups[0].style, ui::menu_style(ui::palette_for_theme(Theme::White)));
  std::vector<std::string> labels;
  for (const uikit::MenuItem& item : root.platform.popups[0].items) labels.push_back(item.label);
  // Comparing whole vectors checks the order and number of the items as well as their wording.
  EXPECT_EQ(labels, (std::vector<std::string>{"About Lumora", "", "Log Out", "Clear Cache",
                                              "Change Download Folder", "", "Quit"}));
  // Unlike a click on Shuffle, which closes the bulk menu, this one leaves both flags as they
  // were.
  EXPECT_TRUE(view.popups.bulk_collections_menu_open);
  EXPECT_TRUE(view.popups.recent_menu_open);
}

// The chips stay centred on the whole bar while they clear the left group, and follow it 10
// to its right when they would not; no control covers another, in any view, at the default
// and minimum width (960), at 1100 and at 1600, with the sidebar shown or hidden.
TEST(TopBar, ChipsCentredWhileTheyFitAndNoControlCoversAnother) {
  const std::pair<const char*, ViewMode> modes[] = {
      {"All", view::All{}},
      {"a source", view::Source{.title = "Stillframe", .id = 2}},
      {"Favorites", view::Favorites{}},
      {"Downloads", view::Downloads{}},
      {"a collection", view::Collection{.id = 4}},
      {"search results", view::SearchResults{}},
  };
  // Count which side of the max below each combination falls on. Without them the test could pass
  // with every bar wide enough, and the rule for pushed chips would go untried.
  int pushed = 0;
  int centred = 0;
  for (const float width : {960.f, 1100.f, 1600.f}) {
    for (const bool sidebar_hidden : {false, true}) {
      for (const auto& [mode_name, mode] : modes) {
        SCOPED_TRACE(std::to_string(static_cast<int>(width)) +
                     (sidebar_hidden ? " alone, " : ", ") + mode_name);
        TopBarRoot root;
        root.view().core.settings.sidebar_hidden = sidebar_hidden;
        root.view().core.state.view_mode = mode;
        root.window->layout({width, 650});
        const uikit::Bounds nav = *root.window->bounds({"nav"});
        const uikit::Bounds first = *root.window->bounds({uikit::id("aspect", 0)});
        const uikit::Bounds last = *root.window->bounds({uikit::id("aspect", 3)});
        EXPECT_EQ(first.top(), 12);
        // Four chips of 30 and three gaps of 1 make 123.
        EXPECT_EQ(last.right() - first.left(), 4 * 30 + 3) << "1 px between the chips";

        std::vector<std::pair<std::string, uikit::Bounds>> controls;
        // Listed from left to right. Shuffle has no bounds in the views that lack it and is
        // skipped, so the last entry is whichever control ends the left group.
        for (const char* id : {"app-menu", "toggle-sidebar", "color-field", "shuffle"}) {
          if (const auto b = root.window->bounds({"nav", id})) controls.emplace_back(id, *b);
        }
        // Must be read before the chips and the search box are appended, or back() would no longer
        // be the left group's last control.
        const float group_end = controls.back().second.right();
        // The four chips count as one box, from the first one's left to the last one's right, with
        // the first one's height.
        controls.emplace_back(
            "chips", uikit::Bounds{first.origin, {last.right() - first.left(), first.size.height}});
        controls.emplace_back("search", *root.window->bounds({"nav", "search"}));
        // Starting j after i takes each pair once and never sets a control against itself.
        for (std::size_t i = 0; i < controls.size(); ++i) {
          for (std::size_t j = i + 1; j < controls.size(); ++j) {
            const uikit::Bounds& a = controls[i].second;
            const uikit::Bounds& b = controls[j].second;
            // Boxes that only share an edge count as apart, hence <= and not <.
            const bool apart = a.right() <= b.left() || b.right() <= a.left() ||
                               a.bottom() <= b.top() || b.bottom() <= a.top();
            EXPECT_TRUE(apart) << controls[i].first << " and " << controls[j].first << " meet";
          }
        }

        // Centred on the bar, not the window. At width 960 beside a sidebar of 210 this is 210 +
        // (750 - 123) / 2 = 523.5.
        const float centred_left =
            nav.left() + (nav.size.width - (last.right() - first.left())) / 2;
        // In that bar Shuffle ends at 541, so the chips move to 551; without Shuffle the colour
        // field ends at 455, and 465 is less than 523.5, so they stay centred.
        const float expected = std::max(centred_left, group_end + 10);
        EXPECT_FLOAT_EQ(first.left(), expected);
        (expected > centred_left ? pushed : centred) += 1;
      }
    }
  }
  EXPECT_GT(pushed, 0) << "some bar is too narrow to centre the chips";
  EXPECT_GT(centred, 0);
}

}  // namespace
}  // namespace lumora::app
