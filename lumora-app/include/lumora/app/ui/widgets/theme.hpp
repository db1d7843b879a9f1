#pragma once

// The two colour palettes of the main window. Each render picks one by the settings' theme and
// hands it to every builder; the palettes are constants that live for the whole run.

#include <optional>
#include <string>
#include <string_view>

#include "lumora/core/settings/settings.hpp"
#include "uikit/color.hpp"
#include "uikit/menu.hpp"

namespace lumora::ui {

struct ThemePalette {
  std::string_view image_folder;             // themed icons: "images/white" or "images/dark"
  std::string_view theme_switch_icon;        // the sidebar's theme switch, normal
  std::string_view theme_switch_icon_hover;  // the same while its row is hovered

  uikit::Rgba sidebar_background;
  uikit::Rgba sidebar_text;
  uikit::Rgba accent_text;
  uikit::Rgba accent;
  uikit::Rgba favorites_badge;
  uikit::Rgba count_badge;
  uikit::Rgba section_header_text;
  uikit::Rgba theme_switch_background;
  uikit::Rgba theme_switch_text;
  uikit::Rgba window_background;
  uikit::Rgba bar_background;
  uikit::Rgba control_background;
  uikit::Rgba control_hover_background;
  uikit::Rgba control_pressed_background;
  uikit::Rgba control_text;
  uikit::Rgba menu_background;
  uikit::Rgba menu_hover_background;
  uikit::Rgba image_placeholder_background;
  uikit::Rgba header_title_text;
  uikit::Rgba header_subtitle_text;
  uikit::Rgba primary_button;
  uikit::Rgba primary_button_hover;
  uikit::Rgba primary_button_pressed;
  uikit::Rgba danger_button;
  uikit::Rgba danger_button_hover;
  uikit::Rgba dialog_header_background;
  uikit::Rgba dialog_body_background;
  uikit::Rgba dialog_header_text;
  uikit::Rgba dialog_text;
  uikit::Rgba dialog_title_text;
  uikit::Rgba dialog_input_background;
  uikit::Rgba dialog_input_text;
  uikit::Rgba secondary_button;
  uikit::Rgba secondary_button_text;
  uikit::Rgba empty_state_text;
  uikit::Rgba license_bar_background;
  uikit::Rgba detail_text;
  uikit::Rgba group_hover_text;
  uikit::Rgba loading_background;

  std::optional<uikit::Rgba> border;  // the sidebar's right border; white palette only
};

// The white palette for Theme::White, the dark one otherwise. Keep the reference; never copy.
const ThemePalette& palette_for_theme(Theme theme);

// The popup menus in the look of the kit's dropdowns: the menu colours, entries in the main
// text colour (the sidebar's labels': the controls' grey reads as disabled), a frame in the
// border colour (white) or the hover colour (dark, where no border is), Lato.
uikit::MenuStyle menu_style(const ThemePalette& palette);

// "images/dark" + "favorites-active" gives "images/dark/favorites-active.svg".
std::string themed_icon_path(const ThemePalette& palette, std::string_view icon_name);

}  // namespace lumora::ui
