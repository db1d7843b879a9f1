#pragma once

// The sidebar rows of the user's collections and of the service's photo sources. A row is
// active while the grid shows its collection or source; a collection row takes photos dropped
// on it. The listeners keep the record's id and look it up when the click comes.

#include <cstdint>

#include "lumora/api/client/records.hpp"
#include "lumora/app/shell/lumora.hpp"
#include "lumora/app/ui/widgets/theme.hpp"
#include "lumora/core/state/app_state.hpp"
#include "uikit/cx.hpp"

namespace lumora::ui {

// ("collection", id) in group "col-{id}": the shortened title and, from one photo on, the
// count.
uikit::Div& build_collection_row(uikit::Cx& cx, const Collection& collection, const AppState& state,
                                 const ThemePalette& palette, const app::Send& root);
// ("source", id) in group "src-{id}": the whole title.
uikit::Div& build_source_row(uikit::Cx& cx, const Source& source, const AppState& state,
                             const ThemePalette& palette, const app::Send& root);

}  // namespace lumora::ui
