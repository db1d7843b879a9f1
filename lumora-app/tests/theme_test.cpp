/*
 * Pins the two theme palettes to literal expected values. One test walks a table of plain colours
 * through member pointers, so a single loop covers both themes; the other checks the image folder,
 * the theme switch icons, the optional border and the icon paths built from a palette. Both read
 * the same two palette references and change nothing, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "lumora/app/ui/widgets/theme.hpp"
#include "support/ui_test_support.hpp"

namespace lumora::ui {
namespace {

using uikit::hex;
using uikit::Rgba;

// These two references are the actual palettes. Inside the table test, the Row members of the same
// names hold the expected numbers instead, so white.*row.color is compared with hex(row.white).
const ThemePalette& white = palette_for_theme(Theme::White);
const ThemePalette& dark = palette_for_theme(Theme::Dark);

TEST(ThemePalette, EveryColourInBothThemes) {
  struct Row {
    const char* member;
    // A pointer to member names a colour without tying it to a palette, so one row can read the
    // same member from both themes. The string beside it serves only the failure message.
    Rgba ThemePalette::*color;
    std::uint32_t white;
    std::uint32_t dark;
  };
  // Each row holds the member, then its white value, then its dark value: sidebar_text has to be
  // 0x323335 in the white palette and 0xbebfc3 in the dark one. A colour added to the palette is
  // not covered until it gets a row here.
  const Row rows[] = {
      {"sidebar_background", &ThemePalette::sidebar_background, 0xffffff, 0x2a2d31},
      {"sidebar_text", &ThemePalette::sidebar_text, 0x323335, 0xbebfc3},
      {"accent_text", &ThemePalette::accent_text, 0xffffff, 0xffffff},
      {"accent", &ThemePalette::accent, 0x007aff, 0x007aff},
      {"favorites_badge", &ThemePalette::favorites_badge, 0xff5e3a, 0xff5e3a},
      {"count_badge", &ThemePalette::count_badge, 0xadaeb4, 0xadaeb4},
      {"section_header_text", &ThemePalette::section_header_text, 0x97989e, 0x97989e},
      {"theme_switch_background", &ThemePalette::theme_switch_background, 0xffffff, 0x222427},
      {"theme_switch_text", &ThemePalette::theme_switch_text, 0x97989e, 0x97989e},
      {"window_background", &ThemePalette::window_background, 0xf4f4f4, 0x111213},
      {"bar_background", &ThemePalette::bar_background, 0xffffff, 0x1d1f22},
      {"control_background", &ThemePalette::control_background, 0xf4f4f4, 0x2a2d31},
      {"control_hover_background", &ThemePalette::control_hover_background, 0xedecec, 0x33373c},
      {"control_pressed_background", &ThemePalette::control_pressed_background, 0xe7e7e7, 0x26292d},
      {"control_text", &ThemePalette::control_text, 0x73767b, 0xbebfc3},
      {"menu_background", &ThemePalette::menu_background, 0xffffff, 0x121213},
      {"menu_hover_background", &ThemePalette::menu_hover_background, 0xe7e7e7, 0x33373c},
      {"image_placeholder_background", &ThemePalette::image_placeholder_background, 0xd5d5d5,
       0x252529},
      {"header_title_text", &ThemePalette::header_title_text, 0x323335, 0xeaeaec},
      {"header_subtitle_text", &ThemePalette::header_subtitle_text, 0x72737b, 0x8d8e94},
      {"primary_button", &ThemePalette::primary_button, 0x0076ff, 0x0076ff},
      {"primary_button_hover", &ThemePalette::primary_button_hover, 0x00a5ff, 0x00a5ff},
      {"primary_button_pressed", &ThemePalette::primary_button_pressed, 0x0057ff, 0x0057ff},
      {"danger_button", &ThemePalette::danger_button, 0xff3a30, 0xff3a30},
      {"danger_button_hover", &ThemePalette::danger_button_hover, 0xff5b5b, 0xff5b5b},
      {"dialog_header_background", &ThemePalette::dialog_header_background, 0xffffff, 0x1d1f22},
      {"dialog_body_background", &ThemePalette::dialog_body_background, 0xf4f4f4, 0x121213},
      {"dialog_header_text", &ThemePalette::dialog_header_text, 0x73767b, 0x8c8e90},
      {"dialog_text", &ThemePalette::dialog_text, 0x73767b, 0xbebfc3},
      {"dialog_title_text", &ThemePalette::dialog_title_text, 0x323335, 0xeaeaec},
      {"dialog_input_background", &ThemePalette::dialog_input_background, 0xffffff, 0x2a2d31},
      {"dialog_input_text", &ThemePalette::dialog_input_text, 0x73767b, 0xbebfc3},
      {"secondary_button", &ThemePalette::secondary_button, 0xffffff, 0x2a2d31},
      {"secondary_button_text", &ThemePalette::secondary_button_text, 0x73767b, 0xbebfc3},
      {"empty_state_text", &ThemePalette::empty_state_text, 0x97989e, 0x9fa0a5},
      {"license_bar_background", &ThemePalette::license_bar_background, 0xffffff, 0x1d1f22},
      {"detail_text", &ThemePalette::detail_text, 0x73767b, 0xbebfc3},
      {"group_hover_text", &ThemePalette::group_hover_text, 0x323335, 0xffffff},
      {"loading_background", &ThemePalette::loading_background, 0xf4f4f4, 0x111213},
  };
  for (const Row& row : rows) {
    // All rows share the same two expectations, so without the trace a failure would not tell
    // which member is wrong. EXPECT rather than ASSERT lets the remaining rows run after a
    // mismatch.
    SCOPED_TRACE(row.member);
    EXPECT_EQ(white.*row.color, hex(row.white));
    EXPECT_EQ(dark.*row.color, hex(row.dark));
  }
}

TEST(ThemePalette, FoldersIconsAndTheBorderFollowTheTheme) {
  EXPECT_EQ(white.image_folder, "images/white");
  EXPECT_EQ(white.theme_switch_icon, "images/white/light-mode-normal.svg");
  EXPECT_EQ(white.theme_switch_icon_hover, "images/white/light-mode-hover.svg");
  // The border is optional, and an empty optional never equals a colour, so this also proves that
  // the white theme has one.
  EXPECT_EQ(white.border, hex(0xe5e5e5));

  EXPECT_EQ(dark.image_folder, "images/dark");
  EXPECT_EQ(dark.theme_switch_icon, "images/dark/dark-mode-normal.svg");
  EXPECT_EQ(dark.theme_switch_icon_hover, "images/dark/dark-mode-hover.svg");
  EXPECT_EQ(dark.border, std::nullopt) << "the dark sidebar has no border";

  // The path is the palette's image folder, a slash, the given name and ".svg": "images/dark" with
  // "favorites-active" gives "images/dark/favorites-active.svg".
  EXPECT_EQ(themed_icon_path(dark, "favorites-active"), "images/dark/favorites-active.svg");
  EXPECT_EQ(themed_icon_path(white, "add-collection-active"),
            "images/white/add-collection-active.svg");
}

}  // namespace
}  // namespace lumora::ui
