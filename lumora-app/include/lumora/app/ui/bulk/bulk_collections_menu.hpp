#pragma once

// The bulk bar's Add to Collection dropdown: the user's collections, unfolding upwards from the
// "bulk-collect" button above everything else; a choice adds every selected photo to that
// collection. A press outside the menu closes it.

#include "lumora/api/client/records.hpp"
#include "lumora/app/shell/lumora.hpp"
#include "lumora/app/ui/widgets/theme.hpp"
#include "uikit/cx.hpp"

namespace lumora::ui {

// The overlay the bar adds to its "bulk-collect" button while the menu is open.
uikit::Element& build_bulk_collections_menu(uikit::Cx& cx, const app::Lumora& view,
                                            const ThemePalette& palette);
uikit::Div& build_bulk_collection_entry(uikit::Cx& cx, const Collection& collection,
                                        const ThemePalette& palette, const app::Send& send);

}  // namespace lumora::ui
