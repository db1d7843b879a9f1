#pragma once

// What the root view does for the views, the inputs, the actions and the window, apart from
// downloads, shell commands, mood boards and updates: searches, saved searches, the
// clipboard, the collection dialog, signing in and out, Escape, the search focus, and
// keeping the settings and the window's placement. UI thread only; the only disk work is the
// settings file, written synchronously.
//
// Menu flags: close_menus clears the colour dropdown and the bulk bar's collections dropdown.
// A search submitted or a saved search applied also closes the recent-searches dropdown; the
// item view's collections menu is closed only by Escape.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumora/api/client/records.hpp"
#include "lumora/app/app/lumora.hpp"
#include "lumora/app/app/root_inputs.hpp"
#include "lumora/core/palette/palette.hpp"
#include "uikit/platform.hpp"

namespace lumora::app {

void close_menus(Lumora& view);

// The Search input's text into the state's search, then into the recent searches (a blank one
// is not added); the settings are saved on every submit.
void search_for_text(Lumora& view, std::string text);  // replaces the input's text first
// Searches without touching the recent searches or the settings.
void search_for_tag(Lumora& view, std::string tag);
void show_more_like_this(Lumora& view);  // nothing when the opened photo has no tags
void apply_saved_search(Lumora& view, std::size_t index);  // an index past the end: nothing
// Toasts "Search saved", or "Already saved" when an equal search is kept; nothing for a blank
// query.
void save_current_search(Lumora& view);
void focus_search_input(Lumora& view);  // only signed in and with no photo open

void copy_color_to_clipboard(Lumora& view, PaletteColor color, uikit::Platform& platform);
void copy_credit_to_clipboard(Lumora& view, const Item& item, uikit::Platform& platform);
// One line a photo, in the given order; nothing for an empty list.
void copy_credits_to_clipboard(Lumora& view, const std::vector<Item>& items,
                               uikit::Platform& platform);

void open_collection_dialog(Lumora& view, CollectionDialogKind kind, std::uint64_t collection_id);
void close_collection_dialog(Lumora& view);

void log_out(Lumora& view);
// The first that applies: the dialog closes; the open menus close; the selection is cleared;
// the opened photo closes.
void handle_dismiss(Lumora& view);

// Writes "settings.json" when there is one; a failure is printed ("failed to save settings:
// ...") and the settings in memory stay.
void persist_settings(Lumora& view);
// The window's bounds as they are (maximised or not) into the settings, then saved.
void save_window_bounds(Lumora& view);
void handle_close_window(Lumora& view, Application& app);  // saves the bounds, then quits
// The delayed save of a move or resize.
inline constexpr std::chrono::milliseconds window_save_delay{500};
void save_window_state(Lumora& view);

// Links. Only http and https links are handed to the browser: anything else that came from
// the service (or from a file) is dropped.
bool is_web_link(std::string_view url);
void open_web_link(uikit::Platform& platform, std::string_view url);
void open_sign_in_link(uikit::Platform& platform, std::string_view url);
void open_item_original(const Item& item, uikit::Platform& platform);  // item_preferred_url
void open_page_link(const std::optional<std::string>& url, uikit::Platform& platform);
// The licence page on the service's site ("/licenses/{id}"); nothing for an id below 1.
void open_license_page(const Lumora& view, std::int64_t license_id, uikit::Platform& platform);

}  // namespace lumora::app
