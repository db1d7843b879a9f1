#pragma once

// The core state of the main window. Only the state operations and
// apply_api_event change it; they do no I/O and return Effects for the shell to
// run.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "lumora/api/client/records.hpp"
#include "lumora/core/records/aspect.hpp"
#include "lumora/core/records/entry.hpp"
#include "lumora/core/records/ledger_entries.hpp"
#include "lumora/core/state/effects.hpp"
#include "lumora/core/state/view_mode.hpp"

namespace lumora {

// The colour and aspect of a saved search, applied when its first page arrives.
struct PendingFilters {
  std::optional<std::string> color{};
  Aspect aspect = Aspect::All;
  bool operator==(const PendingFilters&) const = default;
};

// What a failed load left empty is asked for again once a later request of the run has been
// answered by the service: Wanted after the failure, Asked while that second request is out,
// so it is never asked for twice at once. The library is Wanted only after an Offline failure.
enum class Reload { None, Wanted, Asked };

// A bulk edit of the selection, waiting for the answers to its requests: it reports the
// number that reached the service once the last one is in.
enum class BulkEdit { AddFavorites, RemoveFavorites, AddToCollection, RemoveFromCollection };
struct BulkReport {
  BulkEdit kind = BulkEdit::AddFavorites;
  std::string collection_title{};        // for the collection edits
  std::vector<LibraryEdit> waiting{};    // sent and not answered yet
  std::uint64_t reached = 0;             // answered with success
  std::optional<std::string> failure{};  // the message of the first failure
  bool relist = false;                   // a failed edit took photos off the list
  bool operator==(const BulkReport&) const = default;
};

// Which empty-state text the grid shows (grid_status).
enum class GridStatus { EmptyFavorites, NoResults, EmptyCollection, EmptyDownloads };

// "No Favorite Photos", "No Photos Found", "No Photos in Collection", "No
// Downloads Yet".
std::string_view grid_status_text(GridStatus status);

// Pages count as full from this many items on.
inline constexpr std::size_t page_size = 30;

struct AppState {
  // Sign-in.
  bool signed_in = false;   // the browsing layout shows instead of the sign-in screen
  bool signing_in = false;  // a sign-in or the first library load is under way
  std::optional<std::string> token{};
  std::uint64_t session = 0;  // counts the sign-outs of the run; answers carry it

  // Catalogue and library.
  std::vector<Source> sources{};
  std::vector<Collection> collections{};
  std::vector<std::string> favorite_ids{};  // decimal texts, each once
  std::uint32_t favorites_count = 0;
  Reload sources_reload = Reload::None;  // after a failed start-up feed
  Reload library_reload = Reload::None;  // after a failed load of collections and favourites
  std::vector<BulkReport> bulk_reports{};

  // The current list.
  std::vector<Item> items{};
  ViewMode view_mode = view::All{};
  std::optional<std::string> listing_url{};  // none before the first page and in Downloads
  std::uint32_t page = 1;                    // the last page asked for
  bool has_more = false;
  bool loading = false;               // a fresh list is asked for and not answered
  bool loading_more = false;          // a next page is asked for and not answered
  std::uint64_t request_counter = 0;  // number of the latest fresh list request
  std::uint64_t list_generation = 0;  // changes when the grid shows another list
  std::optional<std::string> search_query{};
  std::optional<std::uint64_t> search_source_id{};
  std::optional<std::uint64_t> search_total{};

  // A failed next page is not asked for again from the same scroll offset:
  // paging waits for another offset or a new list.
  double next_page_offset = 0;               // the offset of the last next-page request
  std::optional<double> paging_paused_at{};  // set when that request failed

  // Filters.
  std::optional<std::string> color_filter{};
  Aspect aspect_filter = Aspect::All;
  bool shuffle = false;
  std::optional<std::string> downloads_filter{};  // trimmed
  std::optional<PendingFilters> pending_filters{};

  // Item view and selection.
  std::optional<Item> opened_item{};
  bool opened_is_favorite = false;
  std::set<std::uint64_t> selection{};
  std::optional<std::uint64_t> range_anchor{};

  // The copy of the download ledger, newest first.
  LedgerEntries ledger_entries{};

  bool operator==(const AppState&) const = default;
};

}  // namespace lumora
