#pragma once

// The top bar's two list filters: the colour field "color-field" with its dropdown
// "color-menu", and the four aspect chips. A choice closes the colour and bulk dropdowns and
// hands the filter to the core state, which reloads the listing (or re-filters Downloads).

#include <array>
#include <cstddef>
#include <string_view>

#include "lumora/app/shell/lumora.hpp"
#include "lumora/app/ui/widgets/theme.hpp"
#include "lumora/core/records/aspect.hpp"
#include "uikit/cx.hpp"

namespace lumora::ui {

// In menu order; each name is at once the label and the filter value.
inline constexpr std::array<std::string_view, 10> color_names = {
    "Red", "Brown", "Green", "Violet", "Yellow", "Blue", "Grey", "Orange", "White", "Black"};

// The colour field's width and its margin from the button before it.
inline constexpr float color_field_width = 150;
inline constexpr float color_field_margin = 5;

// 150 wide; reads the current colour filter or "All Colors", and while `color_menu_open` is set
// holds the dropdown, drawn above everything else.
uikit::Div& build_color_field(uikit::Cx& cx, const app::Lumora& view, const ThemePalette& palette);
// One entry of "color-menu"; highlighted when the filter equals `name` exactly.
uikit::Div& build_color_swatch(uikit::Cx& cx, std::size_t index, std::string_view name,
                               const ThemePalette& palette, const app::Lumora& view);
// Chip `index` (0 to 3) of the segmented control; only the outer two are rounded, outside.
uikit::Div& build_aspect_chip(uikit::Cx& cx, std::size_t index, Aspect aspect,
                              const app::Lumora& view, const ThemePalette& palette);

}  // namespace lumora::ui
