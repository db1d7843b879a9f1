#pragma once

// The sidebar rows of the saved searches, in stored order: a click runs the search again
// with its filters, the "×" on the row deletes it. Rows are named by their index in the list,
// and the listeners keep only that index: after a removal the later rows move up.

#include <cstddef>
#include <span>

#include "lumora/app/shell/lumora.hpp"
#include "lumora/app/ui/widgets/theme.hpp"
#include "lumora/core/settings/settings.hpp"
#include "lumora/core/state/app_state.hpp"
#include "uikit/cx.hpp"

namespace lumora::ui {

// One ("saved-search", i) row per search, appended to `list`. A row is active while the grid
// shows search results for exactly its query.
void build_saved_search_rows(uikit::Cx& cx, uikit::Div& list, std::span<const SavedSearch> searches,
                             const AppState& state, const ThemePalette& palette,
                             const app::Send& root);

}  // namespace lumora::ui
