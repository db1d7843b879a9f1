#pragma once

// The search box "search" at the right of the top bar: the Search input, its icon, the
// save-search star while there is text, and the "RECENT SEARCHES" dropdown of the remembered
// queries that match what is typed.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "lumora/app/shell/lumora.hpp"
#include "lumora/app/ui/widgets/theme.hpp"
#include "uikit/cx.hpp"

namespace lumora::ui {

// The positions, in the whole list, of the recent searches that contain the typed text,
// trimmed and lower-cased (full Unicode); a blank text matches all. Stored order is kept.
std::vector<std::size_t> matching_recent_searches(const std::vector<std::string>& recent,
                                                  std::string_view typed);

uikit::Div& build_search_box(uikit::Cx& cx, const app::Lumora& view, const ThemePalette& palette);
// A dropdown row; `index` is the query's place in the whole recent list.
uikit::Div& build_recent_search_entry(uikit::Cx& cx, std::size_t index, std::string_view query,
                                      const ThemePalette& palette, app::Send root);

}  // namespace lumora::ui
