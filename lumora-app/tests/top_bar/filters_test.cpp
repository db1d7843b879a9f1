// The colour field with its dropdown and the aspect chips: what they show for each filter, and
// what a choice asks of the photo service.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "top_bar/top_bar_fixture.hpp"
#include "uikit/element.hpp"

namespace lumora::app {
namespace {

using testing::TopBarRoot;
using uikit::hex;
using uikit::id;

constexpr uikit::Point nowhere{700, 600};  // over the grid, away from the bar and the menus

// Looks only at direct children, not deeper. An unknown path and an element without text both give
// an empty string, so a missing element shows up as a failed comparison and not as a crash.
std::string first_text(const uikit::TestWindow& window, const uikit::IdPath& path) {
  const uikit::Element* e = window.element(path);
  for (const uikit::Element* c = e ? e->first_child() : nullptr; c; c = c->next_sibling()) {
    if (c->kind() == uikit::ElementKind::Text) {
      return std::string(static_cast<const uikit::Text*>(c)->content());
    }
  }
  return {};
}

std::string svg_path(const uikit::TestWindow& window, const uikit::IdPath& path) {
  const uikit::Element* e = window.element(path);
  // Only the very first child counts. An empty result therefore also means that something other
  // than an icon comes first, which the colour field test relies on.
  if (!e || !e->first_child() || e->first_child()->kind() != uikit::ElementKind::Svg) return {};
  return std::string(static_cast<const uikit::Svg*>(e->first_child())->path());
}

void open_color_menu(TopBarRoot& root) {
  root.window->click({"color-field"});
  // The click leaves the mouse on the field, and hovering changes backgrounds. Moving it away
  // makes the colours read afterwards depend on the filter and the open menu alone; the layout
  // then brings the menu's elements into being.
  root.window->mouse_move(nowhere);
  root.window->layout();
}

TEST(ColorFilter, FieldLabelAndHighlightedEntryPerFilter) {
  struct Row {
    const char* name;
    std::optional<std::string> filter;
    const char* label;
    // An empty optional equals no index, so such a row expects all ten colour entries to be plain.
    std::optional<std::size_t> highlighted;  // colour index; none with "All Colors" below
    bool all_colors_highlighted;
  };
  // The label shows the filter text as it is, even when no entry matches. "Teal" and the
  // lower-case "red" therefore appear in the field while nothing in the menu is highlighted, not
  // even "All Colors", which stands only for the absence of a filter.
  const Row rows[] = {
      {"no filter", std::nullopt, "All Colors", std::nullopt, true},
      {"Red", "Red", "Red", 0, false},
      {"Black, the last", "Black", "Black", 9, false},
      {"a colour of no entry", "Teal", "Teal", std::nullopt, false},
      {"letter case counts", "red", "red", std::nullopt, false},
  };
  for (const Theme theme : {Theme::White, Theme::Dark}) {
    const bool white = theme == Theme::White;
    // These are the palette's menu_hover_background and menu_background values, which
    // theme_test.cpp pins. Here the first marks the chosen entry without any mouse over it.
    const uikit::Rgba highlight = white ? hex(0xe7e7e7) : hex(0x33373c);
    const uikit::Rgba plain = white ? hex(0xffffff) : hex(0x121213);
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.name) + (white ? ", white" : ", dark"));
      // A new root for each row keeps an open menu or an earlier filter from leaking into the next
      // case.
      TopBarRoot root(theme);
      root.view().core.state.color_filter = row.filter;
      root.window->layout();
      // The menu has no elements at all while closed; it is not merely hidden.
      EXPECT_TRUE(root.window->find({"color-menu"}).empty());
      EXPECT_EQ(first_text(*root.window, {"color-field"}), row.label);
      EXPECT_EQ(svg_path(*root.window, {"color-field"}), "") << "the label comes first";

      open_color_menu(root);
      ASSERT_TRUE(root.view().popups.color_menu_open);
      // The mouse is away by now, so this pressed look comes from the menu being open.
      EXPECT_EQ(root.window->style({"color-field"})->style.background,
                white ? hex(0xe7e7e7) : hex(0x26292d));
      EXPECT_EQ(root.window->style({"color-none"})->style.background,
                row.all_colors_highlighted ? highlight : plain);
      EXPECT_EQ(first_text(*root.window, {"color-none"}), "All Colors");
      for (std::size_t i = 0; i < 10; ++i) {
        const auto entry = root.window->style({id("color", i)});
        ASSERT_TRUE(entry) << i;
        // For "Black" only i = 9 expects the highlight, and for "no filter" no i does.
        EXPECT_EQ(entry->style.background, row.highlighted == i ? highlight : plain) << i;
      }
    }
  }
}

TEST(ColorFilter, MenuPlaceEntriesAndSwatches) {
  TopBarRoot root(Theme::White);
  open_color_menu(root);
  uikit::TestWindow& window = *root.window;
  const uikit::Bounds field = *window.bounds({"color-field"});
  const uikit::Bounds menu = *window.bounds({"color-menu"});
  // The height is eleven rows of 26 px, "All Colors" and the ten colours, which makes 286. The
  // menu starts 10 px left of the field and 22 px below its top edge.
  EXPECT_EQ(menu, (uikit::Bounds{{field.left() - 10, field.top() + 22}, {150, 11 * 26}}));
  const auto frame = window.style({"color-menu"});
  EXPECT_EQ(frame->style.radius, (uikit::Corners<float>{4, 4, 4, 4}));
  EXPECT_EQ(frame->shadows.size(), 2u);

  const char* const names[] = {"Red",  "Brown", "Green",  "Violet", "Yellow",
                               "Blue", "Grey",  "Orange", "White",  "Black"};
  // The order matters beyond looks: the other tests click entries by index, such as 0 for Red and
  // 5 for Blue.
  for (std::size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(first_text(window, {id("color", i)}), names[i]);
  }
  struct Swatch {
    std::size_t index;
    uikit::Rgba fill;
    uikit::Rgba border;
  };
  // Red and Black have a border that differs from the fill, while White uses one colour for both.
  for (const Swatch& s :
       {Swatch{0, hex(0xf14425), hex(0xff6f55)}, Swatch{8, hex(0xffffff), hex(0xffffff)},
        Swatch{9, hex(0x000000), hex(0x414245)}}) {
    SCOPED_TRACE(names[s.index]);
    const uikit::Element* entry = window.element({id("color", s.index)});
    // The swatch is the entry's second child. Its place on screen comes from the insets checked
    // below, not from its order among the children.
    const uikit::Element* swatch = entry->first_child()->next_sibling();
    ASSERT_NE(swatch, nullptr);
    EXPECT_EQ(swatch->style().background, s.fill);
    EXPECT_EQ(swatch->style().border, (uikit::Edges<float>{1, 1, 1, 1}));
    EXPECT_EQ(swatch->style().border_color, s.border);
    // A radius this far beyond the swatch's size rounds its corners completely.
    EXPECT_EQ(swatch->style().radius.top_left, 9999);
    EXPECT_EQ(swatch->style().inset.left, 11);
    EXPECT_EQ(swatch->style().inset.top, 8);
    EXPECT_EQ(window.bounds({id("color", s.index)})->size.height, 26);
  }
  // The entry text starts after the swatch; "All Colors" has no swatch and starts at 11.
  EXPECT_EQ(window.style({id("color", 3)})->style.padding.left, 28);
  EXPECT_EQ(window.style({"color-none"})->style.padding.left, 11);
}

TEST(ColorFilter, ChoosingReloadsTheListingAndClosesBothMenus) {
  TopBarRoot root;
  Lumora& view = root.view();
  ASSERT_TRUE(root.show_feed());
  // Without items there would be no card under the menu, and the later check that none was opened
  // would prove nothing.
  ASSERT_FALSE(view.core.state.items.empty());

  // Opened by hand, so that the check below shows the choice closing this menu as well as its own.
  view.popups.bulk_collections_menu_open = true;
  open_color_menu(root);
  // The entry lies over the grid's cards: the click must not open one.
  root.window->click({id("color", 0)});
  ASSERT_TRUE(root.answer_listings());
  EXPECT_EQ(view.core.state.color_filter, "Red");
  EXPECT_FALSE(view.popups.color_menu_open);
  EXPECT_FALSE(view.popups.bulk_collections_menu_open);
  // An empty opened_item shows that the click stopped at the menu entry and did not reach the card
  // below.
  EXPECT_FALSE(view.core.state.opened_item);
  EXPECT_EQ(testing::listing_param(*root.last_listing(), "color"), "Red");
  root.window->layout();
  EXPECT_EQ(first_text(*root.window, {"color-field"}), "Red");
  EXPECT_TRUE(root.window->find({"color-menu"}).empty());

  // The highlighted colour again: back to all colours.
  open_color_menu(root);
  // Choosing the active colour works as a toggle: the filter becomes empty, and the next request
  // carries no colour parameter.
  root.window->click({id("color", 0)});
  ASSERT_TRUE(root.answer_listings());
  EXPECT_EQ(view.core.state.color_filter, std::nullopt);
  EXPECT_EQ(testing::listing_param(*root.last_listing(), "color"), std::nullopt);
  root.window->layout();
  EXPECT_EQ(first_text(*root.window, {"color-field"}), "All Colors");

  // "All Colors" clears a filter.
  open_color_menu(root);
  // Index 5 is Blue. Setting a filter first gives "All Colors" something to clear.
  root.window->click({id("color", 5)});
  ASSERT_TRUE(root.answer_listings());
  EXPECT_EQ(testing::listing_param(*root.last_listing(), "color"), "Blue");
  open_color_menu(root);
  root.window->click({"color-none"});
  ASSERT_TRUE(root.answer_listings());
  EXPECT_EQ(view.core.state.color_filter, std::nullopt);
  EXPECT_EQ(testing::listing_param(*root.last_listing(), "color"), std::nullopt);
  EXPECT_FALSE(view.popups.color_menu_open);
}

TEST(ColorFilter, MenuTakesTheMouseFromTheCardsBeneath) {
  TopBarRoot root;
  ASSERT_TRUE(root.show_feed());
  open_color_menu(root);
  uikit::TestWindow& window = *root.window;
  const uikit::IdPath card{id("card", root.view().core.state.items[0].id)};
  const uikit::Point at = window.center_of({id("color", 1)});
  // Guards the test's own premise: if the entry did not lie over the first card, the card would be
  // unhovered anyway and the last check would pass for the wrong reason.
  ASSERT_TRUE(window.bounds(card)->contains(at));
  window.mouse_move(at);
  EXPECT_TRUE(window.is_hovered({id("color", 1)}));
  EXPECT_FALSE(window.is_hovered(card));
}

TEST(ColorFilter, PressOutsideTheMenuClosesIt) {
  TopBarRoot root;
  open_color_menu(root);
  // The right button is used here, so closing does not depend on a left click.
  root.window->mouse_down(nowhere, uikit::MouseButton::Right);
  root.window->mouse_up(nowhere, uikit::MouseButton::Right);
  EXPECT_FALSE(root.view().popups.color_menu_open);
  // The flag changes with the press, but the menu's elements go only with the next layout.
  root.window->layout();
  EXPECT_TRUE(root.window->find({"color-menu"}).empty());

  // A press inside keeps it.
  open_color_menu(root);
  // The press lands on the menu itself, so the handling of outside presses must leave it open.
  root.window->press({"color-menu"});
  EXPECT_TRUE(root.view().popups.color_menu_open);
}

TEST(AspectChips, ActiveChipRadiiIconsAndHover) {
  const char* const icons[] = {"all-tab", "square", "portrait", "landscape"};
  // Only the outer corners of the first and last chip are rounded; the two in the middle have
  // none, so the row reads as one control.
  const uikit::Corners<float> radii[] = {
      {.top_left = 4, .bottom_left = 4}, {}, {}, {.top_right = 4, .bottom_right = 4}};
  for (const Theme theme : {Theme::White, Theme::Dark}) {
    const bool white = theme == Theme::White;
    const std::string folder = white ? "images/white/" : "images/dark/";
    for (std::size_t active = 0; active < 4; ++active) {
      SCOPED_TRACE(std::string(icons[active]) + (white ? ", white" : ", dark"));
      TopBarRoot root(theme);
      // The icons, the radii, all_aspects and the chip ids share one order, so the same index
      // picks the matching item from each.
      root.view().core.state.aspect_filter = all_aspects[active];
      root.window->layout();
      uikit::TestWindow& window = *root.window;
      for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const uikit::IdPath chip{id("aspect", i)};
        const auto style = window.style(chip);
        ASSERT_TRUE(style);
        EXPECT_EQ(window.bounds(chip)->size, (uikit::Size{30, 22}));
        EXPECT_EQ(style->style.radius, radii[i]);
        EXPECT_EQ(style->style.background,
                  i == active ? hex(0x007aff) : (white ? hex(0xf4f4f4) : hex(0x2a2d31)));
        // Both icons are present in every chip and only their opacity swaps, which is why each can
        // be looked up whichever chip is active.
        EXPECT_EQ(window.style({id("aspect", i), "icon-normal"})->style.opacity,
                  i == active ? 0 : 1);
        EXPECT_EQ(window.style({id("aspect", i), "icon-active"})->style.opacity,
                  i == active ? 1 : 0);
        EXPECT_EQ(svg_path(window, {id("aspect", i), "icon-normal"}),
                  folder + icons[i] + "-normal.svg");
        EXPECT_EQ(svg_path(window, {id("aspect", i), "icon-active"}),
                  folder + icons[i] + "-active.svg");
        // The two icons lie on the same spot in the chip's centre.
        const uikit::Bounds normal = *window.bounds({id("aspect", i), "icon-normal"});
        EXPECT_EQ(normal, *window.bounds({id("aspect", i), "icon-active"}));
        EXPECT_EQ(normal.size, (uikit::Size{13, 11}));
        // Half the icon's 13 px is 6.5 and half the chip's 30 px is 15, so equal sums mean equal
        // centres.
        EXPECT_FLOAT_EQ(normal.left() + 6.5f, window.bounds(chip)->left() + 15);
      }
      // Hovering another chip gives it the active look while hovered.
      const std::size_t other = (active + 2) % 4;
      window.move_to({id("aspect", other)});
      EXPECT_EQ(window.style({id("aspect", other)})->style.background, hex(0x007aff));
      EXPECT_EQ(window.style({id("aspect", other), "icon-normal"})->style.opacity, 0);
      EXPECT_EQ(window.style({id("aspect", other), "icon-active"})->style.opacity, 1);
    }
  }
}

TEST(AspectChips, ClickSetsTheFilterReloadsAndClosesTheMenus) {
  TopBarRoot root;
  Lumora& view = root.view();
  ASSERT_TRUE(root.show_feed());
  // Both flags are set directly, without clicks, so each starts open and the chip alone can
  // account for its closing.
  view.popups.bulk_collections_menu_open = true;
  view.popups.color_menu_open = true;
  root.window->layout();
  root.window->click({id("aspect", 2)});
  ASSERT_TRUE(root.answer_listings());
  EXPECT_EQ(view.core.state.aspect_filter, Aspect::Portrait);
  EXPECT_FALSE(view.popups.color_menu_open);
  EXPECT_FALSE(view.popups.bulk_collections_menu_open);
  auto listing = root.last_listing();
  EXPECT_EQ(testing::listing_param(*listing, "aspect"), "Portrait");
  EXPECT_EQ(testing::listing_param(*listing, "shuffle"), "false");

  // The active chip again asks once more and keeps the aspect.
  const std::size_t asked = root.first_pages().size();
  // Unlike a colour entry, an active chip does not toggle off: the listing is requested again with
  // the same aspect.
  root.window->click({id("aspect", 2)});
  ASSERT_TRUE(root.answer_listings());
  EXPECT_EQ(root.first_pages().size(), asked + 1);
  EXPECT_EQ(view.core.state.aspect_filter, Aspect::Portrait);
  EXPECT_EQ(testing::listing_param(*root.last_listing(), "aspect"), "Portrait");

  // Chip 0 stands for every aspect, and the request then leaves the parameter out instead of
  // sending a value for it.
  root.window->click({id("aspect", 0)});
  ASSERT_TRUE(root.answer_listings());
  EXPECT_EQ(view.core.state.aspect_filter, Aspect::All);
  EXPECT_EQ(testing::listing_param(*root.last_listing(), "aspect"), std::nullopt);
}

}  // namespace
}  // namespace lumora::app
