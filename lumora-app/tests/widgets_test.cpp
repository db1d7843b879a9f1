/*
 * Checks the shared widget builders and style helpers against exact texts, colours and sizes.
 * Label shortening and swatch colours are tested as plain functions. The rest is drawn: a test
 * gives a TestWindow a render function, lays it out, moves or presses the mouse, then reads back
 * bounds and resolved styles by element id, so the layout has to come before any lookup or pointer
 * action. The empty state is also rendered to an image, as the position of its text shows only in
 * the pixels. Most tests walk a table of rows and build a new window for each one, so no hover or
 * press carries over.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <functional>
#include <string>
#include <vector>

#include "lumora/app/ui/widgets/widgets.hpp"
#include "support/ui_test_support.hpp"
#include "uikit/test_window.hpp"

namespace lumora::ui {
namespace {

using uikit::Cx;
using uikit::Div;
using uikit::Element;
using uikit::hex;
using uikit::Rgba;
using uikit::TestWindow;

// Expectations taken from these palettes follow a change of theme colours, while those written as
// hex literals pin the shade itself.
const ThemePalette& white = palette_for_theme(Theme::White);
const ThemePalette& dark = palette_for_theme(Theme::Dark);

// The limit is 16 letters and the ellipsis comes on top, so a shortened label shows 17 characters.
// The accented letters take two bytes each and the last row's four, so a limit counted in bytes
// would cut them too early or in the middle of a letter.
TEST(ShortenLabel, CountsScalarValuesNotBytes) {
  struct Row {
    const char* name;
    std::string label;
    std::string shown;
  };
  const Row rows[] = {
      {"empty", "", ""},
      {"16 letters stay whole", "abcdefghijklmnop", "abcdefghijklmnop"},
      {"17 letters are cut to 16", "abcdefghijklmnopq", "abcdefghijklmnop\u2026"},
      {"16 accented letters (32 bytes) stay whole", "éàüöçñéàüöçñéàüö", "éàüöçñéàüöçñéàüö"},
      {"17 accented letters are cut after a whole letter", "éàüöçñéàüöçñéàüöç",
       "éàüöçñéàüöçñéàüö\u2026"},
      {"four-byte letters", "🌄🌄🌄🌄🌄🌄🌄🌄🌄🌄🌄🌄🌄🌄🌄🌄🌄", "🌄🌄🌄🌄🌄🌄🌄🌄🌄🌄🌄🌄🌄🌄🌄🌄\u2026"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(shorten_label(row.label), row.shown);
  }
}

// Matching is by the whole name and case-sensitive: "red" and "GREEN" fail on case, "Greenish" on
// its extra letters and "Gray" on its spelling. All of them, and the empty name, get the same pair
// as "Black", so the result alone does not tell an unknown name from a real black.
TEST(PickSwatchColors, ExactNamesElseBlack) {
  struct Row {
    std::string name;
    std::uint32_t fill;
    std::uint32_t border;
  };
  const Row rows[] = {
      {"Red", 0xf14425, 0xff6f55},    {"Blue", 0x003eff, 0x3a6aff},
      {"Grey", 0x5f5f5f, 0x7e7e7e},   {"Brown", 0x9d3b30, 0xc95043},
      {"Green", 0x377a01, 0x489f00},  {"White", 0xffffff, 0xffffff},
      {"Violet", 0xe193f0, 0xf5c3ff}, {"Yellow", 0xffd64b, 0xffeeb1},
      {"Orange", 0xffa101, 0xffc562}, {"Black", 0x000000, 0x414245},
      {"", 0x000000, 0x414245},       {"red", 0x000000, 0x414245},
      {"GREEN", 0x000000, 0x414245},  {"Greenish", 0x000000, 0x414245},
      {"Gray", 0x000000, 0x414245},
  };
  for (const Row& row : rows) {
    // The quotes keep the row with the empty name visible in a failure message.
    SCOPED_TRACE("\"" + row.name + "\"");
    EXPECT_EQ(pick_swatch_colors(row.name), (SwatchColors{hex(row.fill), hex(row.border)}));
  }
}

// A clickable row holding a selected and a plain toggle and a pill; the row counts the left
// presses that reach it.
struct ButtonRow {
  // Not owned; it points at one of the two file-wide palettes and has to be set before the render.
  const ThemePalette* palette = &dark;
  int row_presses = 0;

  // The mouse handler keeps a pointer to this object, so the object must stay in place for as long
  // as the window can deliver presses. The tests declare the scene before the window, which makes
  // the window go first.
  Element& render(Cx& cx) {
    Div& row = cx.div()
                   .id("row")
                   .absolute()
                   .left(10)
                   .top(10)
                   .w(500)
                   .h(40)
                   .flex_row()
                   .items_center()
                   .gap(10)
                   .on_mouse_down(
                       uikit::MouseButton::Left,
                       [this](const uikit::MouseDownEvent&, uikit::EventCx&) { ++row_presses; });
    // The toggles get their width of 60 here, whereas the pill is given none and must size itself
    // to its label.
    row.child(build_toggle_button(cx, "selected", *palette, true).w(60).child(cx.text("On")));
    row.child(build_toggle_button(cx, "plain", *palette, false).w(60).child(cx.text("Off")));
    row.child(build_pill_button(cx, "pill", "Download", palette->primary_button,
                                palette->primary_button_hover, palette->primary_button_pressed));
    return cx.div().id("root").size_full().relative().child(row);
  }
};

// Where the mouse is when the style is read. Pressed means over the target with the button still
// held down.
enum class Pointer { Away, Over, Pressed };

// A selected toggle keeps the accent colour in each state, so hovering or pressing it must not
// make it look plain. A plain toggle changes its background for hover and press but not its text
// colour. The pill takes its three backgrounds as arguments, and the literals here pin what the
// palettes supply for them.
TEST(ToggleAndPill, ColoursAtRestHoveredAndPressed) {
  struct Row {
    const char* name;
    const ThemePalette* palette;
    const char* target;
    Pointer pointer;
    Rgba background;
    Rgba text;
  };
  const Rgba w = hex(0xffffff);
  const Row rows[] = {
      {"selected, dark, rest", &dark, "selected", Pointer::Away, dark.accent, w},
      {"selected, dark, hovered", &dark, "selected", Pointer::Over, dark.accent, w},
      {"selected, dark, pressed", &dark, "selected", Pointer::Pressed, dark.accent, w},
      {"selected, white, hovered", &white, "selected", Pointer::Over, white.accent, w},
      {"selected, white, pressed", &white, "selected", Pointer::Pressed, white.accent, w},
      {"plain, dark, rest", &dark, "plain", Pointer::Away, dark.control_background,
       dark.control_text},
      {"plain, dark, hovered", &dark, "plain", Pointer::Over, dark.control_hover_background,
       dark.control_text},
      {"plain, dark, pressed", &dark, "plain", Pointer::Pressed, dark.control_pressed_background,
       dark.control_text},
      {"plain, white, rest", &white, "plain", Pointer::Away, white.control_background,
       white.control_text},
      {"plain, white, hovered", &white, "plain", Pointer::Over, white.control_hover_background,
       white.control_text},
      {"plain, white, pressed", &white, "plain", Pointer::Pressed, white.control_pressed_background,
       white.control_text},
      {"pill, rest", &dark, "pill", Pointer::Away, hex(0x0076ff), w},
      {"pill, hovered", &dark, "pill", Pointer::Over, hex(0x00a5ff), w},
      {"pill, pressed", &white, "pill", Pointer::Pressed, hex(0x0057ff), w},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ButtonRow scene{.palette = row.palette};
    TestWindow window({600, 200});
    window.set_render([&](Cx& cx) -> Element& { return scene.render(cx); });
    window.layout();
    // The row spans 10 to 510 across and 10 to 50 down, so the point 590,190 lies clear of it and
    // nothing in it is hovered.
    if (row.pointer == Pointer::Away) window.mouse_move({590, 190});
    if (row.pointer != Pointer::Away) window.move_to({row.target});
    // The button is not released before the style is read, since a release would end the pressed
    // look.
    if (row.pointer == Pointer::Pressed) window.press({row.target});
    const auto style = window.style({row.target});
    ASSERT_TRUE(style.has_value());
    EXPECT_EQ(style->style.background, row.background);
    EXPECT_EQ(style->text.color, row.text);
  }
}

TEST(ToggleAndPill, SizesAndTheToggleKeepsPressesFromTheRow) {
  ButtonRow scene;
  TestWindow window({600, 200});
  window.set_render([&](Cx& cx) -> Element& { return scene.render(cx); });
  window.layout();
  // The width comes from the scene, the height of 22 from the toggle itself.
  EXPECT_EQ(window.bounds({"selected"})->size, (uikit::Size{60, 22}));
  const uikit::Bounds pill = *window.bounds({"pill"});
  EXPECT_EQ(pill.size.height, 28);
  EXPECT_GT(pill.size.width, 44 + 20) << "the label and 22 px on each side";
  EXPECT_LT(pill.size.width, 200) << "as wide as its label, not the row";
  EXPECT_EQ(window.style({"pill"})->text.weight, 700);
  EXPECT_EQ(window.style({"pill"})->text.size, 11);
  EXPECT_EQ(window.style({"plain"})->text.size, 13);

  for (const char* toggle : {"selected", "plain"}) {
    window.press({toggle});
    window.release({toggle});
  }
  // The counter is never reset, so the single press expected after the pill also depends on both
  // toggles having left it at 0.
  EXPECT_EQ(scene.row_presses, 0) << "a press on a toggle stops at the toggle";
  window.press({"pill"});
  window.release({"pill"});
  EXPECT_EQ(scene.row_presses, 1) << "the pill leaves presses to its row";
}

// Pixels of `image` inside `area` that differ from `background`: their bounding box.
QRect ink_box(const QImage& image, const uikit::Bounds& area, QColor background) {
  // A default QRect is null and uniting it with a pixel gives just that pixel, so the box grows
  // from the first hit and stays empty when there is none.
  QRect box;
  // The right and bottom edges are left out: an area from 0 to 300 covers the columns 0 to 299.
  for (int y = static_cast<int>(area.top()); y < static_cast<int>(area.bottom()); ++y)
    for (int x = static_cast<int>(area.left()); x < static_cast<int>(area.right()); ++x) {
      const QColor c = image.pixelColor(x, y);
      // The differences of the three channels are added up, and the sum must exceed 60 for a pixel
      // to count. On a background of 244,244,244 a pixel of 224,224,224 adds up to exactly 60 and
      // is ignored, which keeps the faintest smoothed edges of the letters out of the box.
      if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
              std::abs(c.blue() - background.blue()) >
          60)
        box |= QRect(x, y, 1, 1);
    }
  return box;
}

// The two parents differ in size and position, so an empty state that used the window's size or
// origin instead of its parent's would fail in at least one row.
TEST(EmptyState, CoversParentsOfAnySizeAndCentresItsText) {
  struct Row {
    const char* name;
    uikit::Bounds parent;
  };
  const Row rows[] = {{"small parent at the origin", {{0, 0}, {300, 200}}},
                      {"large parent further in", {{50, 40}, {800, 500}}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TestWindow window({900, 600});
    window.set_render([&](Cx& cx) -> Element& {
      Div& parent = cx.div()
                        .id("parent")
                        .absolute()
                        .left(row.parent.left())
                        .top(row.parent.top())
                        .size(row.parent.size.width, row.parent.size.height)
                        .bg(white.window_background)
                        .child(build_empty_state(cx, white, "No Photos Found").id("empty"));
      return cx.div().id("root").size_full().relative().bg(hex(0x000000)).child(parent);
    });
    window.layout();
    // Equal bounds mean that the empty state fills its parent edge to edge, in the window's
    // coordinates.
    EXPECT_EQ(window.bounds({"empty"}), row.parent);
    const auto style = window.style({"empty"});
    EXPECT_EQ(style->text.size, 25);
    EXPECT_EQ(style->text.weight, 700);
    EXPECT_EQ(style->text.color, white.empty_state_text);

    const QImage image = window.render();
    // The literal has to match the white theme's window background. If the two drifted apart by
    // more than the threshold, the whole parent would count as ink.
    const QRect ink = ink_box(image, row.parent, QColor(0xf4, 0xf4, 0xf4));
    ASSERT_FALSE(ink.isEmpty());
    // For the large parent the middle is 50 + 800 / 2 = 450 across and 40 + 500 / 2 = 290 down.
    const float middle_x = row.parent.left() + row.parent.size.width / 2;
    const float middle_y = row.parent.top() + row.parent.size.height / 2;
    // QRect's right() and bottom() name the last pixel inside, hence the + 1: ink in the columns
    // 100 to 199 has its middle at (100 + 199 + 1) / 2 = 150. The vertical tolerance is wider
    // because the ink of a line of letters need not be centred within the line's height.
    EXPECT_NEAR((ink.left() + ink.right() + 1) / 2.f, middle_x, 2);
    EXPECT_NEAR((ink.top() + ink.bottom() + 1) / 2.f, middle_y, 4);
    EXPECT_GT(ink.width(), 120) << "the text in one line";
  }
}

// One element carrying a helper's style, inside a hover group "row-1" it only partly covers.
TEST(StyleHelpers, EachSetsOnlyItsPropertiesInItsSlot) {
  // The pointer state that should bring the helper's style out: the mouse over the element, the
  // button held on it, or the mouse over the group around it.
  enum class Trigger { HoverTarget, PressTarget, HoverGroup };
  struct Row {
    const char* name;
    std::function<void(Div&)> apply;
    Trigger trigger;
    uikit::Refinement expected;  // unset fields keep the base style
  };
  const ThemePalette& p = dark;
  // The grey and green helpers take no palette, so their colours are written out here.
  const Rgba grey = hex(0x9ba1a9), white_text = hex(0xffffff);
  // The last two rows combine helpers. When a second hover helper replaces the first, the accent
  // text colour must vanish along with the accent fill, so only the background is expected. In the
  // separate slots row only the group is hovered: its opacity applies, while the accent border
  // waits for the element's own hover and stays at the base colour.
  const Row rows[] = {
      {"accent fill",
       [&](Div& d) { apply_hover_accent_fill(d, p); },
       Trigger::HoverTarget,
       {.background = p.accent, .text_color = p.accent_text}},
      {"accent background",
       [&](Div& d) { apply_hover_accent_bg(d, p); },
       Trigger::HoverTarget,
       {.background = p.accent}},
      {"highlight background",
       [&](Div& d) { apply_hover_highlight_bg(d, p); },
       Trigger::HoverTarget,
       {.background = p.menu_hover_background}},
      {"background unless highlighted",
       [&](Div& d) { apply_hover_bg_unless(d, p, false); },
       Trigger::HoverTarget,
       {.background = p.control_hover_background}},
      {"highlighted: no hover change",
       [&](Div& d) { apply_hover_bg_unless(d, p, true); },
       Trigger::HoverTarget,
       {}},
      {"given colour",
       [&](Div& d) { apply_hover_bg_color(d, p.danger_button_hover); },
       Trigger::HoverTarget,
       {.background = p.danger_button_hover}},
      {"full opacity",
       [](Div& d) { apply_hover_full_opacity(d); },
       Trigger::HoverTarget,
       {.opacity = 1.f}},
      {"soft background",
       [&](Div& d) { apply_hover_soft_bg(d, p); },
       Trigger::HoverTarget,
       {.background = p.control_hover_background}},
      {"accent text",
       [&](Div& d) { apply_hover_accent_text(d, p); },
       Trigger::HoverTarget,
       {.text_color = p.accent}},
      {"grey text",
       [](Div& d) { apply_hover_grey_text(d); },
       Trigger::HoverTarget,
       {.text_color = grey}},
      {"light accent background",
       [&](Div& d) { apply_hover_light_accent_bg(d, p); },
       Trigger::HoverTarget,
       {.background = p.primary_button_hover}},
      {"accent border",
       [&](Div& d) { apply_hover_accent_border(d, p); },
       Trigger::HoverTarget,
       {.border_color = p.accent}},
      {"green fill",
       [](Div& d) { apply_hover_green_fill(d); },
       Trigger::HoverTarget,
       {.background = hex(0x28ca42), .text_color = white_text}},
      {"half opacity",
       [](Div& d) { apply_hover_half_opacity(d); },
       Trigger::HoverTarget,
       {.opacity = 0.5f}},
      {"pressed green fill",
       [](Div& d) { apply_active_green_fill(d); },
       Trigger::PressTarget,
       {.background = hex(0x16992b), .text_color = white_text}},
      {"shown on group hover",
       [](Div& d) { show_on_group_hover(d, "row-1"); },
       Trigger::HoverGroup,
       {.opacity = 1.f}},
      {"group hover badge",
       [&](Div& d) { apply_group_hover_style(d, "row-1", p); },
       Trigger::HoverGroup,
       {.text_color = p.accent_text, .border_color = p.accent_text}},
      {"group hover text",
       [&](Div& d) { apply_group_hover_text(d, "row-1", p); },
       Trigger::HoverGroup,
       {.text_color = p.group_hover_text}},
      {"another group's hover leaves it alone",
       [](Div& d) { show_on_group_hover(d, "row-2"); },
       Trigger::HoverGroup,
       {}},
      {"a second hover helper replaces the first",
       [&](Div& d) { apply_hover_soft_bg(apply_hover_accent_fill(d, p), p); },
       Trigger::HoverTarget,
       {.background = p.control_hover_background}},
      {"hover and group hover are separate slots",
       [&](Div& d) { apply_hover_accent_border(show_on_group_hover(d, "row-1"), p); },
       Trigger::HoverGroup,
       {.opacity = 1.f}},
  };
  // Each property has a base value of its own, so one that a helper should leave alone can be
  // compared with a known colour or opacity.
  const Rgba base_background = hex(0x111111), base_text = hex(0x222222),
             base_border = hex(0x333333);
  const float base_opacity = 0.25f;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TestWindow window({400, 200});
    window.set_render([&](Cx& cx) -> Element& {
      Div& target = cx.div()
                        .id("target")
                        .size(40, 20)
                        .border(1)
                        .border_color(base_border)
                        .bg(base_background)
                        .opacity(base_opacity)
                        .text_color(base_text);
      // The helper is applied on top of a complete base style, which has to show again wherever
      // the helper sets nothing.
      row.apply(target);
      // The host is 200 px wide and the target 40, which leaves room to hover the group without
      // touching the target.
      Div& host = cx.div().id("host").group("row-1").flex_row().w(200).h(40).child(target);
      return cx.div().id("root").size_full().child(host);
    });
    window.layout();
    // The point lies outside the 200x40 host, so neither the group nor the target is hovered while
    // the resting style is checked.
    window.mouse_move({390, 190});
    // Looks the style up anew on each call, so it reflects the latest mouse move or press.
    auto resolved = [&] { return *window.style({"target"}); };
    EXPECT_EQ(resolved().style.background, base_background) << "at rest";
    EXPECT_EQ(resolved().text.color, base_text) << "at rest";
    EXPECT_EQ(resolved().style.opacity, base_opacity) << "at rest";

    switch (row.trigger) {
      case Trigger::HoverTarget:
        // Hovering only the group first shows that a helper for the element's own hover does not
        // react to the group.
        window.move_to({"host"});
        EXPECT_EQ(resolved().style.background, base_background) << "a hover of the group only";
        window.move_to({"target"});
        break;
      case Trigger::PressTarget:
        window.move_to({"target"});
        // Hover comes before the press, so a helper meant for the pressed state that already acted
        // on hover would be caught here.
        EXPECT_EQ(resolved().style.background, base_background) << "hovered, not pressed";
        window.press({"target"});
        break;
      case Trigger::HoverGroup:
        window.move_to({"host"});
        break;
    }
    const uikit::ResolvedStyle now = resolved();
    // All four properties are checked in each row. One missing from the expected refinement falls
    // back to its base value, so a helper that changes more than it should fails as well.
    EXPECT_EQ(now.style.background, row.expected.background.value_or(base_background));
    EXPECT_EQ(now.text.color, row.expected.text_color.value_or(base_text));
    EXPECT_EQ(now.style.border_color, row.expected.border_color.value_or(base_border));
    EXPECT_EQ(now.style.opacity, row.expected.opacity.value_or(base_opacity));
  }
}

}  // namespace
}  // namespace lumora::ui
