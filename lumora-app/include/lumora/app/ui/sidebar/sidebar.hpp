#pragma once

// The sidebar: the 210 px column at the left of the signed-in window with All, Favorites,
// Downloads, the collections, saved searches and sources, the new-collection button and the
// theme switch. Favorites and the collection rows take photos dragged from the grid. It keeps
// nothing of its own: every render builds it from the root view, and its listeners only send
// messages.

#include "lumora/app/shell/lumora.hpp"
#include "lumora/app/ui/widgets/theme.hpp"
#include "uikit/cx.hpp"

namespace lumora::ui {

// The whole "sidebar" element: the scroll list "sidebar-items" above the theme bar.
uikit::Element* render_sidebar(uikit::Cx& cx, const app::Lumora& view,
                               const ThemePalette& palette);

// The accent look of a row while photos from the grid are dragged over it; other drags
// leave it alone.
uikit::Div& drop_target_highlight(uikit::Div& row, const ThemePalette& palette);

}  // namespace lumora::ui
