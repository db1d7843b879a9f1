/*
 * Holds the two colour palettes of the interface and derives from them what other code needs: the
 * paths of themed icons and the style of popup menus. A theme is first resolved to a palette, and
 * the helpers then take that palette rather than the theme. The palettes are compile-time
 * constants that nothing changes at run time.
 */
#include "lumora/app/ui/widgets/theme.hpp"

namespace lumora::ui {
namespace {

using uikit::hex;

// Designated initialisers must follow the order in which the fields are declared, so a new colour
// has to go in the matching place here and in the dark palette. A field left out would silently
// take its default.
constexpr ThemePalette white_palette{
    .image_folder = "images/white",
    .theme_switch_icon = "images/white/light-mode-normal.svg",
    .theme_switch_icon_hover = "images/white/light-mode-hover.svg",
    .sidebar_background = hex(0xffffff),
    .sidebar_text = hex(0x323335),
    .accent_text = hex(0xffffff),
    .accent = hex(0x007aff),
    .favorites_badge = hex(0xff5e3a),
    .count_badge = hex(0xadaeb4),
    .section_header_text = hex(0x97989e),
    .theme_switch_background = hex(0xffffff),
    .theme_switch_text = hex(0x97989e),
    .window_background = hex(0xf4f4f4),
    .bar_background = hex(0xffffff),
    .control_background = hex(0xf4f4f4),
    .control_hover_background = hex(0xedecec),
    .control_pressed_background = hex(0xe7e7e7),
    .control_text = hex(0x73767b),
    .menu_background = hex(0xffffff),
    .menu_hover_background = hex(0xe7e7e7),
    .image_placeholder_background = hex(0xd5d5d5),
    .header_title_text = hex(0x323335),
    .header_subtitle_text = hex(0x72737b),
    .primary_button = hex(0x0076ff),
    .primary_button_hover = hex(0x00a5ff),
    .primary_button_pressed = hex(0x0057ff),
    .danger_button = hex(0xff3a30),
    .danger_button_hover = hex(0xff5b5b),
    .dialog_header_background = hex(0xffffff),
    .dialog_body_background = hex(0xf4f4f4),
    .dialog_header_text = hex(0x73767b),
    .dialog_text = hex(0x73767b),
    .dialog_title_text = hex(0x323335),
    .dialog_input_background = hex(0xffffff),
    .dialog_input_text = hex(0x73767b),
    .secondary_button = hex(0xffffff),
    .secondary_button_text = hex(0x73767b),
    .empty_state_text = hex(0x97989e),
    .license_bar_background = hex(0xffffff),
    .detail_text = hex(0x73767b),
    .group_hover_text = hex(0x323335),
    .loading_background = hex(0xf4f4f4),
    .border = hex(0xe5e5e5),
};

// Besides the colours, this differs from the white palette in having no border. Code that reads
// the border must therefore handle the empty optional, either by drawing no line or by choosing
// another colour.
constexpr ThemePalette dark_palette{
    .image_folder = "images/dark",
    .theme_switch_icon = "images/dark/dark-mode-normal.svg",
    .theme_switch_icon_hover = "images/dark/dark-mode-hover.svg",
    .sidebar_background = hex(0x2a2d31),
    .sidebar_text = hex(0xbebfc3),
    .accent_text = hex(0xffffff),
    .accent = hex(0x007aff),
    .favorites_badge = hex(0xff5e3a),
    .count_badge = hex(0xadaeb4),
    .section_header_text = hex(0x97989e),
    .theme_switch_background = hex(0x222427),
    .theme_switch_text = hex(0x97989e),
    .window_background = hex(0x111213),
    .bar_background = hex(0x1d1f22),
    .control_background = hex(0x2a2d31),
    .control_hover_background = hex(0x33373c),
    .control_pressed_background = hex(0x26292d),
    .control_text = hex(0xbebfc3),
    .menu_background = hex(0x121213),
    .menu_hover_background = hex(0x33373c),
    .image_placeholder_background = hex(0x252529),
    .header_title_text = hex(0xeaeaec),
    .header_subtitle_text = hex(0x8d8e94),
    .primary_button = hex(0x0076ff),
    .primary_button_hover = hex(0x00a5ff),
    .primary_button_pressed = hex(0x0057ff),
    .danger_button = hex(0xff3a30),
    .danger_button_hover = hex(0xff5b5b),
    .dialog_header_background = hex(0x1d1f22),
    .dialog_body_background = hex(0x121213),
    .dialog_header_text = hex(0x8c8e90),
    .dialog_text = hex(0xbebfc3),
    .dialog_title_text = hex(0xeaeaec),
    .dialog_input_background = hex(0x2a2d31),
    .dialog_input_text = hex(0xbebfc3),
    .secondary_button = hex(0x2a2d31),
    .secondary_button_text = hex(0xbebfc3),
    .empty_state_text = hex(0x9fa0a5),
    .license_bar_background = hex(0x1d1f22),
    .detail_text = hex(0xbebfc3),
    .group_hover_text = hex(0xffffff),
    .loading_background = hex(0x111213),
    .border = std::nullopt,
};

}  // namespace

// Returns a reference to a constant with static storage, so callers may keep its address for as
// long as the program runs. Each value other than White selects the dark palette, including one
// added to the enum later.
const ThemePalette& palette_for_theme(Theme theme) {
  return theme == Theme::White ? white_palette : dark_palette;
}

// The icon name comes without folder or extension: "sidebar-hide" with the white palette gives
// "images/white/sidebar-hide.svg". Both themes therefore need a file of the same name in their own
// folder. Whether the file exists is not checked here.
std::string themed_icon_path(const ThemePalette& palette, std::string_view icon_name) {
  std::string path;
  // The extra 5 covers the slash and ".svg", so the appends need no second allocation. For the
  // example above that is 12 + 12 + 5 = 29 characters.
  path.reserve(palette.image_folder.size() + icon_name.size() + 5);
  path.append(palette.image_folder).append("/").append(icon_name).append(".svg");
  return path;
}

uikit::MenuStyle menu_style(const ThemePalette& palette) {
  // The white palette supplies its border, 0xe5e5e5. The dark one has none, so its control hover
  // colour, 0x33373c, outlines the menu and draws the separators.
  const uikit::Rgba frame = palette.border.value_or(palette.control_hover_background);
  // Highlighted text keeps the normal text colour, so the background alone marks the highlighted
  // entry.
  return uikit::MenuStyle{.background = palette.menu_background,
                          .text = palette.sidebar_text,
                          .highlight_background = palette.menu_hover_background,
                          .highlight_text = palette.sidebar_text,
                          .separator = frame,
                          .border = frame,
                          .font_family = "Lato",
                          .font_size = 13};
}

}  // namespace lumora::ui
