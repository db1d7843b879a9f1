#pragma once

// The pieces every sidebar row is made of: the 35 px navigation row with its two-state icon,
// the outlined count at a row's right end, and the bold caption above a group of rows. They
// only build; callers append labels and badges and attach the listeners.

#include <cstdint>
#include <string>
#include <string_view>

#include "lumora/app/ui/widgets/theme.hpp"
#include "uikit/color.hpp"
#include "uikit/cx.hpp"
#include "uikit/id.hpp"

namespace lumora::ui {

// The row registers the hover group `group`; its icons are "{folder}/{icon}-normal.svg" and
// "{folder}/{icon}-active.svg" at left 12 and `icon_top`. Active: accent colours and the
// active icon only; otherwise hovering it gives the same look. The caller's label comes next.
uikit::Div& build_sidebar_row(uikit::Cx& cx, const uikit::ElementId& id, std::string_view group,
                              const ThemePalette& palette, std::string_view icon, float icon_width,
                              float icon_height, float icon_top, bool active);

// At top 9 and right 10 of its row, in `color` (the accent text colour when the row is
// active, and while its group is hovered).
uikit::Div& build_count_badge(uikit::Cx& cx, const ThemePalette& palette, std::uint32_t count,
                              uikit::Rgba color, std::string_view group, bool active);

// 36 px high, its caption at the left; what the caller appends goes to the right end.
uikit::Div& build_section_header(uikit::Cx& cx, const ThemePalette& palette, std::string caption);

}  // namespace lumora::ui
