#pragma once

// The header line above the photo columns of Favorites, Downloads, a source's feed and a
// collection: the view's title, its count where one is known, and the actions on the whole
// view. Built on every grid render from the view, which it only reads; the buttons act on the
// list as it is when the click arrives.

#include <optional>
#include <string>

#include "lumora/app/shell/lumora.hpp"
#include "lumora/app/ui/widgets/theme.hpp"
#include "uikit/cx.hpp"

namespace lumora::ui {

// Null for All and search results, for Favorites counted 0, for Downloads with an empty ledger
// and for a collection that is not in the collections list.
uikit::Element* build_view_header(uikit::Cx& cx, const app::Lumora& view,
                                  const ThemePalette& palette);

// The row with the title block as its only child; the caller appends the buttons.
uikit::Div& build_grid_section_header(uikit::Cx& cx, const ThemePalette& palette, std::string title,
                                      std::optional<std::string> subtitle);

}  // namespace lumora::ui
