#pragma once

// What the grid says when it has nothing to show or photos are on their way: the "LOADING"
// pill at the end of the scrolled photos while the next page is fetched, the empty-state text
// by grid_status, and the cover with the spinner while a new list is fetched. They only read
// the view, have no handlers, and each is null while it does not apply.

#include "lumora/app/shell/lumora.hpp"
#include "lumora/app/ui/widgets/theme.hpp"
#include "uikit/cx.hpp"

namespace lumora::ui {

// The last child of "main" while the next page loads.
uikit::Element* build_next_page_row(uikit::Cx& cx, const app::Lumora& view,
                                    const ThemePalette& palette);
// Covers the grid's outer box, the strip under the top bar included.
uikit::Element* build_grid_empty_state(uikit::Cx& cx, const app::Lumora& view,
                                       const ThemePalette& palette);
// Covers the grid's outer box below its top 45, where the top bar is drawn.
uikit::Element* build_loading_overlay(uikit::Cx& cx, const app::Lumora& view,
                                      const ThemePalette& palette);

}  // namespace lumora::ui
