#pragma once

// The small elements every view shares, and style helpers that give an element one more
// interaction style. Builders make a new element in the frame; helpers return the element they
// are given. Hover, pressed and group-hover are one slot each: attaching a style of the same
// kind again replaces the earlier one. Callers add sizes, content and click handlers.

#include <string>
#include <string_view>
#include <utility>

#include "lumora/app/shell/send.hpp"
#include "lumora/app/ui/widgets/theme.hpp"
#include "uikit/cx.hpp"
#include "uikit/events.hpp"

namespace lumora::ui {

// Text, ticks and borders on an accent or a photo: white in both themes.
inline constexpr uikit::Rgba white = uikit::hex(0xffffff);

// The one adapter from a click to the root view: a listener that sends `msg`.
inline auto send_on_click(app::Send send, app::Msg msg) {
  return [send = std::move(send), msg = std::move(msg)](const uikit::ClickEvent&, uikit::EventCx&) {
    send(msg);
  };
}

// For entries and buttons that keep their press from the elements beneath.
inline void stop_press(const uikit::MouseDownEvent&, uikit::EventCx& event) {
  event.stop_propagation();
}

// 22 px high, radius 4, centred row, 13 px text. Selected: accent with white text and no hover
// or pressed change; otherwise the control colours with both. A left press stops there, so a
// toggle inside a clickable row does not press the row.
uikit::Div& build_toggle_button(uikit::Cx& cx, uikit::ElementId id, const ThemePalette& palette,
                                bool selected);
// 28 px high, 22 px side padding, radius 14, white 11 px bold label; as wide as the label
// unless the caller sets a width.
uikit::Div& build_pill_button(uikit::Cx& cx, uikit::ElementId id, std::string label,
                              uikit::Rgba background, uikit::Rgba hover_background,
                              uikit::Rgba pressed_background);
// The embedded SVG at `path`, drawn at exactly width x height.
uikit::Svg& build_icon(uikit::Cx& cx, std::string path, float width, float height);
uikit::Svg& build_static_icon(uikit::Cx& cx, std::string_view path, float width, float height);
// Covers its parent (absolute, inset 0) and centres the 25 px bold text both ways.
uikit::Div& build_empty_state(uikit::Cx& cx, const ThemePalette& palette, std::string text);

// At most 16 Unicode scalar values are kept whole; a longer label is cut to 16 and "…".
std::string shorten_label(std::string_view label);

struct SwatchColors {
  uikit::Rgba fill;
  uikit::Rgba border;
  bool operator==(const SwatchColors&) const = default;
};
// By exact (case-sensitive) colour name; an unknown name, "Black" included, is black.
SwatchColors pick_swatch_colors(std::string_view color_name);

// Hover slot.
uikit::Div& apply_hover_accent_fill(uikit::Div& element, const ThemePalette& palette);
uikit::Div& apply_hover_accent_bg(uikit::Div& element, const ThemePalette& palette);
uikit::Div& apply_hover_highlight_bg(uikit::Div& element, const ThemePalette& palette);
// An empty hover style (no change) when `highlighted` is set.
uikit::Div& apply_hover_bg_unless(uikit::Div& element, const ThemePalette& palette,
                                  bool highlighted);
uikit::Div& apply_hover_bg_color(uikit::Div& element, uikit::Rgba background);
uikit::Div& apply_hover_full_opacity(uikit::Div& element);
uikit::Div& apply_hover_soft_bg(uikit::Div& element, const ThemePalette& palette);
uikit::Div& apply_hover_accent_text(uikit::Div& element, const ThemePalette& palette);
uikit::Div& apply_hover_grey_text(uikit::Div& element);
uikit::Div& apply_hover_light_accent_bg(uikit::Div& element, const ThemePalette& palette);
uikit::Div& apply_hover_accent_border(uikit::Div& element, const ThemePalette& palette);
uikit::Div& apply_hover_green_fill(uikit::Div& element);
uikit::Div& apply_hover_half_opacity(uikit::Div& element);
// Pressed slot.
uikit::Div& apply_active_green_fill(uikit::Div& element);
// Group-hover slot: in force while any element of the named hover group is hovered.
uikit::Div& show_on_group_hover(uikit::Div& element, std::string group);
uikit::Div& apply_group_hover_style(uikit::Div& element, std::string group,
                                    const ThemePalette& palette);
uikit::Div& apply_group_hover_text(uikit::Div& element, std::string group,
                                   const ThemePalette& palette);

}  // namespace lumora::ui
