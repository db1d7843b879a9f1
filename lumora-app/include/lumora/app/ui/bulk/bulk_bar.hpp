#pragma once

// The bar that floats over the bottom of the grid while photos are selected: the count and the
// actions on the whole selection (download, favourite or unfavourite, add to a collection,
// remove from the shown collection, copy credits, mood board, clear). Rebuilt on every grid
// render; the core reports how many photos each action reached once the service answered.

#include <array>
#include <cstdint>

#include "lumora/app/shell/lumora.hpp"
#include "lumora/app/ui/widgets/theme.hpp"
#include "uikit/cx.hpp"
#include "uikit/style.hpp"

namespace lumora::ui {

// The bar's and its menu's shadow: black at 10 %, (0, 10) blur 15 spread -3 and (0, 4) blur 6
// spread -4.
inline constexpr std::array<uikit::BoxShadow, 2> floating_shadows{
    uikit::BoxShadow{{0, 10}, 15, -3, uikit::hex(0x000000, 0.1f)},
    uikit::BoxShadow{{0, 4}, 6, -4, uikit::hex(0x000000, 0.1f)}};

// The positioning row at the bottom of the grid's outer box, holding "bulk-bar"; null while a
// photo is open or nothing is selected.
uikit::Element* build_bulk_bar(uikit::Cx& cx, const app::Lumora& view, const ThemePalette& palette);

}  // namespace lumora::ui
