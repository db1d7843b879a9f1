// The photo card's look and its clicks: the tick, Ctrl, Shift and plain clicks, and the right
// press that opens the context menu.

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "grid/grid_fixture.hpp"
#include "lumora/app/ui/widgets/theme.hpp"
#include "support/ui_test_support.hpp"
#include "uikit/platform.hpp"

namespace lumora::app {
namespace {

using testing::GridFixture;
using testing::listed_photos;

// Both helpers give a one-element path, so a card and its tick are each looked up by their own id,
// not by the tick's place inside the card. Ids from `listed_photos` start at 1: photo `id` stands
// at index `id - 1` of the items.
uikit::IdPath card(std::uint64_t id) { return {uikit::id("card", id)}; }
uikit::IdPath tick(std::uint64_t id) { return {uikit::id("select", id)}; }

// Tells the ways a tick can lack its mark apart, so a failed comparison says which it was: no such
// element, no child (an empty tick, ""), or a child that is not text ("?"). The kind has to be
// checked before the cast, which checks nothing itself.
std::string tick_text(GridFixture& grid, std::uint64_t id) {
  const uikit::Element* t = grid.window().element(tick(id));
  if (!t) return "no tick";
  if (!t->first_child()) return "";
  if (t->first_child()->kind() != uikit::ElementKind::Text) return "?";
  return std::string(static_cast<const uikit::Text*>(t->first_child())->content());
}

// Only photo 2 is selected, so cards 1 and 3 show the unselected look. Each theme gets its own
// fixture, with the colors read from that theme's palette.
TEST(PhotoCard, SelectionAndHoverShowInTheBorderAndTheTick) {
  for (const Theme theme : {Theme::White, Theme::Dark}) {
    SCOPED_TRACE(theme == Theme::White ? "white" : "dark");
    const ui::ThemePalette& palette = ui::palette_for_theme(theme);
    GridFixture grid({1000, 800});
    grid.view().core.settings.theme = theme;
    grid.view().core.state.items = listed_photos(4);
    grid.view().core.state.selection = {2};
    grid.frame();
    // Card 1 has to be read without hover first, because hovering gives it the same accent border
    // as selection.
    grid.window().mouse_move({5, 5});  // over nothing

    const auto plain = *grid.window().style(card(1));
    // An unselected card still has its border, 3 wide, painted in the window's background.
    // Selecting or hovering changes the color and takes no extra room.
    EXPECT_EQ(plain.style.border_color, palette.window_background) << "no visible border";
    EXPECT_EQ(plain.style.background, palette.image_placeholder_background);
    EXPECT_EQ(plain.style.border.top, 3);
    // The unselected tick stays in the element tree at opacity 0, so its style can be read and its
    // text is "" and not "no tick".
    const auto hidden_tick = *grid.window().style(tick(1));
    EXPECT_EQ(hidden_tick.style.opacity, 0);
    EXPECT_EQ(hidden_tick.style.background, uikit::hexa(0x00000066));
    EXPECT_EQ(tick_text(grid, 1), "");

    EXPECT_EQ(grid.window().style(card(2))->style.border_color, palette.accent);
    const auto selected_tick = *grid.window().style(tick(2));
    EXPECT_EQ(selected_tick.style.opacity, 1);
    EXPECT_EQ(selected_tick.style.background, palette.accent);
    EXPECT_EQ(selected_tick.style.border_color, uikit::hex(0xffffff));
    EXPECT_EQ(tick_text(grid, 2), "✓");
    const uikit::Bounds tick_box = *grid.window().bounds(tick(2));
    const uikit::Bounds card_box = *grid.window().bounds(card(2));
    EXPECT_EQ(tick_box.size, (uikit::Size{20, 20}));
    EXPECT_EQ(tick_box.left() - card_box.left(), 6 + 3) << "6 inside the 3 of border";
    EXPECT_EQ(tick_box.top() - card_box.top(), 6 + 3);

    // Hover alone, with photo 1 still unselected, has to bring both the accent border and the
    // tick; leaving the card hides the tick again.
    grid.window().move_to(card(1));
    EXPECT_EQ(grid.window().style(card(1))->style.border_color, palette.accent);
    EXPECT_EQ(grid.window().style(tick(1))->style.opacity, 1) << "shown while over its card";
    EXPECT_EQ(grid.window().style(tick(3))->style.opacity, 0) << "not over another card";
    grid.window().mouse_move({5, 5});
    EXPECT_EQ(grid.window().style(tick(1))->style.opacity, 0);
  }
}

// The element a row clicks. The tick lies inside its card, so a click on it is also over the card,
// yet it must not open the photo.
enum class Target { Tick, Card };

TEST(PhotoCard, ClicksSelectToggleExtendOrOpen) {
  const uikit::Modifiers none{};
  const uikit::Modifiers ctrl{.control = true};
  const uikit::Modifiers shift{.shift = true};
  const uikit::Modifiers ctrl_shift{.control = true, .shift = true};
  const uikit::Modifiers alt{.alt = true};
  struct Row {
    const char* name;
    std::set<std::uint64_t> selection;
    // Where a Shift range starts. Tick and Ctrl clicks move it to the clicked photo even when they
    // unselect it; Shift and plain clicks leave it alone.
    std::optional<std::uint64_t> anchor;
    Target target;
    std::uint64_t clicked;
    uikit::Modifiers modifiers;
    std::set<std::uint64_t> selection_after;
    std::optional<std::uint64_t> anchor_after;
    std::optional<std::uint64_t> opened;
  };
  // A Shift range runs in either direction and adds to the selection: anchor 6 and a click on 3
  // add 3 to 6, and the 8 already there stays. With no anchor, or one not in the list such as 99
  // among nine photos, the range starts at the first photo. Ctrl wins over Shift: with anchor 2, a
  // click on 6 adds 6 alone, without 3 to 5.
  const Row rows[] = {
      {"tick selects", {}, {}, Target::Tick, 3, none, {3}, 3, {}},
      {"tick unselects", {3, 5}, 5, Target::Tick, 3, none, {5}, 3, {}},
      {"tick ignores the modifiers", {}, {}, Target::Tick, 3, shift, {3}, 3, {}},
      {"ctrl toggles on", {1}, 1, Target::Card, 4, ctrl, {1, 4}, 4, {}},
      {"ctrl toggles off", {1, 4}, 1, Target::Card, 4, ctrl, {1}, 4, {}},
      {"ctrl+shift toggles", {2}, 2, Target::Card, 6, ctrl_shift, {2, 6}, 6, {}},
      {"shift without anchor from the first", {}, {}, Target::Card, 4, shift, {1, 2, 3, 4}, {}, {}},
      {"shift back to an earlier photo", {8}, 6, Target::Card, 3, shift, {3, 4, 5, 6, 8}, 6, {}},
      {"shift from an unlisted anchor", {}, 99, Target::Card, 2, shift, {1, 2}, 99, {}},
      {"plain click opens", {2}, 2, Target::Card, 5, none, {2}, 2, 5},
      {"alt is not looked at", {}, {}, Target::Card, 5, alt, {}, {}, 5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    GridFixture grid({1000, 800});
    Lumora& view = grid.view();
    view.core.state.items = listed_photos(9);
    view.core.state.selection = row.selection;
    view.core.state.range_anchor = row.anchor;
    // All three start open, so each row shows which ones its click closes.
    view.popups.color_menu_open = view.popups.bulk_collections_menu_open =
        view.popups.recent_menu_open = true;
    grid.frame();
    grid.window().move_to(card(row.clicked));  // the tick only takes clicks while shown
    grid.window().click(row.target == Target::Tick ? tick(row.clicked) : card(row.clicked),
                        row.modifiers);
    EXPECT_EQ(view.core.state.selection, row.selection_after);
    EXPECT_EQ(view.core.state.range_anchor, row.anchor_after);
    // Compared as optional ids, so a click that should open nothing is checked as well.
    EXPECT_EQ(
        view.core.state.opened_item ? std::optional(view.core.state.opened_item->id) : std::nullopt,
        row.opened);
    EXPECT_FALSE(view.popups.color_menu_open);
    EXPECT_FALSE(view.popups.bulk_collections_menu_open);
    EXPECT_TRUE(view.popups.recent_menu_open) << "left as it was";
    // Has to be read before another frame is rendered.
    EXPECT_TRUE(grid.window().dirty()) << "re-rendered";
    if (row.opened) {
      // The opened photo equals the whole listed item, not just its id: id 5 is index 4.
      EXPECT_EQ(*view.core.state.opened_item, view.core.state.items[*row.opened - 1]);
    }
  }
}

TEST(PhotoCard, APlainClickTakesTheFocusFromTheSearchInput) {
  GridFixture grid({1000, 800});
  Lumora& view = grid.view();
  view.core.state.items = listed_photos(3);
  grid.frame();
  view.controls.search_input.focus(grid.window());
  // Without the focus there to begin with, the checks after the click would prove nothing.
  ASSERT_TRUE(view.controls.search_input.is_focused(grid.window()));
  grid.window().click(card(2));
  EXPECT_TRUE(grid.window().is_focused(view.controls.focus_handle));
  EXPECT_FALSE(view.controls.search_input.is_focused(grid.window()));
  ASSERT_TRUE(view.core.state.opened_item);
  EXPECT_EQ(view.core.state.opened_item->id, 2u);

  // Selection clicks leave the focus where it is.
  GridFixture other({1000, 800});
  // A separate grid, because the first one has a photo open and its focus already moved.
  other.view().core.state.items = listed_photos(3);
  other.frame();
  other.view().controls.search_input.focus(other.window());
  other.window().click(card(2), uikit::Modifiers{.control = true});
  EXPECT_TRUE(other.view().controls.search_input.is_focused(other.window()));
}

TEST(PhotoCard, ARightPressOpensTheContextMenuAtThePointer) {
  GridFixture grid({1000, 800});
  Lumora& view = grid.view();
  view.core.state.items = listed_photos(4);
  // Photo 1 is selected and is the anchor while the press lands on photo 3, so any change to
  // either by the press would show.
  view.core.state.selection = {1};
  view.core.state.range_anchor = 1;
  view.popups.color_menu_open = true;
  grid.frame();
  const uikit::Bounds box = *grid.window().bounds(card(3));
  // Beside the tick, which covers 9 to 29 from the card's corner on both axes (6 inside a border
  // of 3, 20 wide).
  const uikit::Point at{box.left() + 30, box.top() + 40};
  (void)grid.steps();
  grid.window().mouse_down(at, uikit::MouseButton::Right);
  grid.window().mouse_up(at, uikit::MouseButton::Right);

  // The steps were emptied just before the press, so this list holds only what the press asked
  // for: exactly one menu, at the pointer. The theme was not set here, so Dark is the one the view
  // starts with.
  EXPECT_EQ(testing::steps_of<step::ShowMenu>(grid.steps()),
            (std::vector<step::ShowMenu>{
                {.menu = MenuKind::Item,
                 .at = at,
                 .style = ui::menu_style(ui::palette_for_theme(Theme::Dark))}}));
  EXPECT_EQ(view.popups.context_menu_item, view.core.state.items[2]);
  EXPECT_EQ(view.popups.share_anchor, at);
  // Pressing an unselected photo neither selects it nor moves the anchor.
  EXPECT_EQ(view.core.state.selection, (std::set<std::uint64_t>{1}));
  EXPECT_EQ(view.core.state.range_anchor, 1u);
  EXPECT_FALSE(view.core.state.opened_item);
  EXPECT_TRUE(view.popups.color_menu_open) << "no flag is cleared";

  // On the tick too: the press is the card's. The menu follows the theme.
  view.core.settings.theme = Theme::White;
  grid.frame();
  grid.window().move_to(card(4));
  grid.window().right_press(tick(4));
  // The earlier look at the steps already took the first menu, so a single one here is the tick's
  // own press. A second would mean that the tick and the card had both answered it.
  const auto menus = testing::steps_of<step::ShowMenu>(grid.steps());
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(view.popups.context_menu_item, view.core.state.items[3]);
  EXPECT_EQ(menus[0].style, ui::menu_style(ui::palette_for_theme(Theme::White)));
}

}  // namespace
}  // namespace lumora::app
