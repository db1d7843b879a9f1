#pragma once

// The sidebar: the 210 px column at the left of the signed-in window with All, Favorites,
// Downloads, the collections, saved searches and sources, the new-collection button and the
// theme switch. Favorites and the collection rows take photos dragged from the grid. It keeps
// nothing of its own: every render builds it from the root view, and its listeners hold the
// root view weakly and change it through the state operations and run_effects.

#include <cstdint>
#include <vector>

#include "lumora/app/app/application.hpp"
#include "lumora/app/app/lumora.hpp"
#include "lumora/app/ui/theme.hpp"
#include "uikit/cx.hpp"

namespace lumora::ui {

// The whole "sidebar" element: the scroll list "sidebar-items" above the theme bar.
uikit::Element* render_sidebar(uikit::Cx& cx, app::Lumora& view, app::Application& app,
                               const ThemePalette& palette);

// Each closes the colour and bulk-collections dropdowns, then shows its list, whether it is
// shown already or not.
void on_sidebar_all_click(app::Lumora& view);
void on_sidebar_favorites_click(app::Lumora& view);
void on_sidebar_downloads_click(app::Lumora& view);
void on_new_collection_click(app::Lumora& view);  // the dialog, in create mode
// Dark becomes white and white dark; saved at once.
void on_theme_switch_click(app::Lumora& view);

// Dropped photos: the two dropdowns close, and those not yet favourites (or not yet in the
// collection) are added.
void on_drop_photos_on_favorites(app::Lumora& view, std::vector<std::uint64_t> item_ids);
void on_drop_photos_on_collection(app::Lumora& view, std::uint64_t collection_id,
                                  std::vector<std::uint64_t> item_ids);

// The accent look of a row while photos from the grid are dragged over it; other drags
// leave it alone.
uikit::Div& drop_target_highlight(uikit::Div& row, const ThemePalette& palette);

}  // namespace lumora::ui
