#pragma once

// The header line above the photo columns of Favorites, Downloads, a source's feed and a
// collection: the view's title, its count where one is known, and the actions on the whole
// view. Built on every grid render from the view, which it only reads; the buttons act on the
// list as it is when the click arrives.

#include <cstdint>
#include <optional>
#include <string>

#include "lumora/app/app/application.hpp"
#include "lumora/app/app/lumora.hpp"
#include "lumora/app/ui/theme.hpp"
#include "uikit/cx.hpp"
#include "uikit/platform.hpp"

namespace lumora::ui {

// Null for All and search results, for Favorites counted 0, for Downloads with an empty ledger
// and for a collection that is not in the collections list. `app` must outlive the window.
uikit::Element* build_view_header(uikit::Cx& cx, const app::Lumora& view,
                                  const ThemePalette& palette, app::Application& app);

// The row with the title block as its only child; the caller appends the buttons.
uikit::Div& build_grid_section_header(uikit::Cx& cx, const ThemePalette& palette, std::string title,
                                      std::optional<std::string> subtitle);

void on_download_favorites_click(app::Lumora& view);
void on_moodboard_favorites_click(app::Lumora& view);
void on_copy_downloads_credits_click(app::Lumora& view, uikit::Platform& platform);
void on_moodboard_downloads_click(app::Lumora& view);
void on_open_downloads_click(app::Lumora& view);
void on_download_collection_click(app::Lumora& view);   // nothing once it left the list
void on_moodboard_collection_click(app::Lumora& view);  // nothing once it left the list
void on_edit_collection_click(app::Lumora& view, std::uint64_t collection_id);
void on_visit_source_click(const std::optional<std::string>& url, uikit::Platform& platform);

}  // namespace lumora::ui
