#pragma once

// Sign-in, views, filters, search, paging, the item view and the Downloads
// view. Each operation changes the state at once and returns the requests it
// needs.
//
// A fresh list request raises request_counter and sets loading, so every answer
// still in flight for an older list is dropped by apply_api_event.
// list_generation changes only when the grid shows another list (view switches,
// searches, a colour or aspect in Downloads, and the first page of a list asked
// for by its address: a colour, aspect or shuffle change), which scrolls it to
// the top.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumora/api/client/query.hpp"
#include "lumora/api/client/records.hpp"
#include "lumora/core/records/aspect.hpp"
#include "lumora/core/records/entry.hpp"
#include "lumora/core/state/app_state.hpp"
#include "lumora/core/state/effects.hpp"
#include "lumora/core/state/view_mode.hpp"

namespace lumora {

// Browsing without an account: the start-up feed only, no token.
Effects init_state(AppState& state);
// With a token: the start-up feed and the user's library; without: nothing
// (sign-in shows).
Effects sign_in_with_token(AppState& state, std::optional<std::string> token);
Effects begin_sign_in(AppState& state, std::string email, std::string password);
// Back to the defaults, the ledger copy kept; clears the stored token.
Effects sign_out_state(AppState& state);

// Switches the view: closes the item, clears the filters, the search total and
// the selection, raises list_generation. Keeps items, address, query, shuffle
// and busy flags.
void set_view_mode(AppState& state, ViewMode mode);
Effects show_all(AppState& state);        // empties the list at once
Effects show_favorites(AppState& state);  // empties the list at once
Effects show_collection(AppState& state,
                        std::uint64_t collection_id);  // old list stays
Effects show_source(AppState& state, std::string title, std::optional<std::string> url,
                    std::uint64_t id);    // old list stays until the first page
Effects show_downloads(AppState& state);  // local, asks for nothing

// In Downloads these filter the local list; elsewhere they rebuild the listing
// address; without an address they do nothing and remember nothing.
Effects set_color_filter(AppState& state, std::optional<std::string> color);
Effects set_aspect_filter(AppState& state, Aspect aspect);
Effects toggle_shuffle(AppState& state);
Effects reload_listing(AppState& state, std::string address, QueryParams params);

Effects start_search(AppState& state, std::string query, std::optional<std::uint64_t> source_id);
// Downloads: filters the ledger copy and reports "Found {} photos"; elsewhere a
// search, within the source when a source's feed is shown.
Effects set_search_text(AppState& state, std::string_view text);
// A saved search: its colour and aspect follow once the first page is there.
Effects search_with_filters(AppState& state, std::string query,
                            std::optional<std::uint64_t> source_id,
                            std::optional<std::string> color, Aspect aspect);
Effects search_more_like_this(AppState& state);
// The opened item's first three tags joined by a blank; none without item or
// tags.
std::optional<std::string> search_text_for_opened_item(const AppState& state);

// The grid calls this on each render while scrolled to within a viewport of the
// end, with its scroll offset. After a failed next page it waits for another
// offset or a new list.
Effects load_next_page(AppState& state, double scroll_offset);

Effects open_item(AppState& state, Item item);
// Steps through the listed items, wrapping both ways; nothing when the opened
// item is not listed.
Effects step_item(AppState& state, std::int64_t step);
Effects step_to_previous_item(AppState& state);
Effects step_to_next_item(AppState& state);
Effects close_item(AppState& state);  // in Favorites the list is reloaded

void rebuild_downloads_view(AppState& state);
void set_ledger_entries(AppState& state, LedgerEntries entries);
void append_ledger_entry(AppState& state, Entry entry);

std::optional<GridStatus> grid_status(const AppState& state);

}  // namespace lumora
