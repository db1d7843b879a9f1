/*
 * Moves the application state between views, searches, filters, pages and the opened photo, and
 * returns the loads that each move needs. Lists from the service go through fresh_list_request,
 * which gives each a new request number; further pages reuse the number of the list they extend.
 * The downloads view asks for nothing and is rebuilt from the local ledger whenever its filters or
 * entries change. Filters on other views work by editing the stored listing address and loading it
 * again, so they do nothing until there is one.
 */
#include "lumora/core/state/operations.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "lumora/api/text/text.hpp"
#include "lumora/base/overloaded.hpp"
#include "lumora/core/records/item_helpers.hpp"
#include "lumora/core/records/ledger_search.hpp"
#include "lumora/core/state/library.hpp"
#include "lumora/core/state/selection.hpp"
#include "state_internal.hpp"

namespace lumora {
namespace {

constexpr std::string_view preview_notice =
    "Preview maybe not be available, please open link in browser";

bool in_downloads(const AppState& state) {
  return std::holds_alternative<view::Downloads>(state.view_mode);
}

}  // namespace

Effects fresh_list_request(AppState& state, ItemsSource source) {
  state.loading = true;
  state.loading_more = false;
  state.paging_paused_at.reset();  // a new list is on its way
  // Raised before it is copied into the effect, so state and request agree: from 4, both become 5.
  // An answer that carries an older number can then be told apart from the current list.
  state.request_counter += 1;
  return Effects{
      .effects = {LoadItems{
          .source = std::move(source), .request = state.request_counter, .append = false}}};
}

// All means no restriction and is expressed by leaving the parameter out.
std::optional<std::string> aspect_query_value(Aspect aspect) {
  if (aspect == Aspect::All) return std::nullopt;
  return std::string(aspect_text(aspect));
}

QueryParams listing_filter_params(bool shuffle, const std::optional<std::string>& color,
                                  Aspect aspect) {
  QueryParams params = put_bool_param({}, "shuffle", shuffle);
  // Color and aspect are added only when set, whereas the shuffle value is passed along on each
  // call.
  if (color) params = put_param(std::move(params), "color", *color);
  if (const auto value = aspect_query_value(aspect)) {
    params = put_param(std::move(params), "aspect", *value);
  }
  return params;
}

Effects reload_listing_without(AppState& state, std::initializer_list<std::string_view> dropped,
                               QueryParams params) {
  std::string address = state.listing_url.value_or("");
  // The dropped keys go even when no new value is sent, which is how a filter is switched off.
  // Keys that are neither dropped nor sent stay in the address, so changing the color keeps an
  // aspect that is already there.
  for (const std::string_view key : dropped) address = remove_query_param(address, key);
  // A key that is sent replaces the address's own, or the service's next address repeats it.
  for (const auto& [key, value] : params) address = remove_query_param(address, key);
  return reload_listing(state, std::move(address), std::move(params));
}

// Starts over with an empty state. Only the session number is carried across, and the first load
// gets request 1 to match the counter.
Effects init_state(AppState& state) {
  const std::uint64_t session = state.session;
  state = AppState{};
  state.session = session;
  state.signed_in = true;
  state.loading = true;
  state.request_counter = 1;
  return Effects{.effects = {LoadBootstrap{.request = 1}}};
}

Effects sign_in_with_token(AppState& state, std::optional<std::string> token) {
  const std::uint64_t session = state.session;
  state = AppState{};
  state.session = session;
  // Without a token the result is the empty, signed-out state and there is nothing to load.
  if (!token) return {};
  state.token = std::move(token);
  state.signed_in = true;
  state.signing_in = true;
  state.request_counter = 1;
  return Effects{.effects = {LoadBootstrap{.request = 1}, LoadUserData{}}};
}

// Email and password move into the effect and are not kept in the state.
Effects begin_sign_in(AppState& state, std::string email, std::string password) {
  state.signing_in = true;
  return Effects{.effects = {SignIn{.email = std::move(email), .password = std::move(password)}}};
}

Effects sign_out_state(AppState& state) {
  // The ledger is taken out before the reset and put back after it, so the download records
  // outlive the account's session.
  LedgerEntries ledger = std::move(state.ledger_entries);
  const std::uint64_t session = state.session + 1;
  state = AppState{};
  state.ledger_entries = std::move(ledger);
  // What the account asked for and is still out is no longer this state's.
  state.session = session;
  return Effects{.clear_token = true};
}

// Resets what belonged to the previous view: page, opened photo, filters and selection. It leaves
// the items, the shuffle setting and the listing address alone and loads nothing, so callers
// follow it with a request or a rebuild.
void set_view_mode(AppState& state, ViewMode mode) {
  state.view_mode = std::move(mode);
  state.page = 1;
  state.opened_item.reset();
  state.color_filter.reset();
  state.aspect_filter = Aspect::All;
  state.search_total.reset();
  state.downloads_filter.reset();
  state.selection.clear();
  state.range_anchor.reset();
  state.list_generation += 1;
}

Effects show_all(AppState& state) {
  set_view_mode(state, view::All{});
  // Cleared at once, so the old view's photos are not shown while the new list loads.
  state.items.clear();
  return fresh_list_request(state, source::All{});
}

Effects show_favorites(AppState& state) {
  set_view_mode(state, view::Favorites{});
  state.items.clear();
  return fresh_list_request(state, source::Favorites{.shuffle = state.shuffle});
}

Effects show_collection(AppState& state, std::uint64_t collection_id) {
  // Unlike show_all, this keeps the current items in place until they are replaced.
  set_view_mode(state, view::Collection{.id = collection_id});
  return fresh_list_request(state,
                            source::Collection{.id = collection_id, .shuffle = state.shuffle});
}

Effects show_source(AppState& state, std::string title, std::optional<std::string> url,
                    std::uint64_t id) {
  set_view_mode(state, view::Source{.title = std::move(title), .url = std::move(url), .id = id});
  return fresh_list_request(state, source::Filter{.source_id = id, .shuffle = state.shuffle});
}

Effects show_downloads(AppState& state) {
  set_view_mode(state, view::Downloads{});
  // Nothing is asked for, but a list still in flight must not land in this view.
  state.request_counter += 1;
  state.loading = false;
  state.loading_more = false;
  // With no address and no further pages, load_next_page has nothing to ask for in this view.
  state.listing_url.reset();
  state.has_more = false;
  rebuild_downloads_view(state);
  return {};
}

Effects set_color_filter(AppState& state, std::optional<std::string> color) {
  if (in_downloads(state)) {
    // Choosing the active colour again switches it off.
    if (color == state.color_filter) color.reset();
    state.color_filter = std::move(color);
    state.list_generation += 1;
    rebuild_downloads_view(state);
    return {};
  }
  if (!state.listing_url) return {};
  QueryParams params;
  // Three cases: no color clears the filter, the active color again also clears it, and another
  // color replaces it. Each ends in a reload with the old color key removed from the address.
  if (!color) {
    if (state.color_filter) params = listing_filter_params(state.shuffle, {}, Aspect::All);
    state.color_filter.reset();
  } else if (color == state.color_filter) {
    state.color_filter.reset();
  } else {
    // The parameters are built before the color is moved into the state; the other order would
    // send an emptied string.
    params = listing_filter_params(state.shuffle, color, Aspect::All);
    state.color_filter = std::move(color);
  }
  return reload_listing_without(state, {"color"}, std::move(params));
}

// Unlike with colors, choosing the active aspect again does not switch it off. Choosing All does:
// the old key is dropped and no new one is sent.
Effects set_aspect_filter(AppState& state, Aspect aspect) {
  if (in_downloads(state)) {
    state.aspect_filter = aspect;
    state.list_generation += 1;
    rebuild_downloads_view(state);
    return {};
  }
  if (!state.listing_url) return {};
  state.aspect_filter = aspect;
  return reload_listing_without(state, {"aspect"},
                                listing_filter_params(state.shuffle, {}, aspect));
}

Effects toggle_shuffle(AppState& state) {
  if (!state.listing_url) return {};
  // Flipped first, so the parameters below carry the new value. Without an address the setting
  // does not change at all.
  state.shuffle = !state.shuffle;
  return reload_listing_without(state, {"shuffle"},
                                listing_filter_params(state.shuffle, {}, Aspect::All));
}

Effects reload_listing(AppState& state, std::string address, QueryParams params) {
  // Copied here because the address is moved into the request below. The stored form does not
  // include the extra parameters.
  state.listing_url = address;
  return fresh_list_request(state,
                            source::Url{.url = std::move(address), .params = std::move(params)});
}

// Leaves view_mode alone, so a search within a source stays in that source's view.
Effects start_search(AppState& state, std::string query, std::optional<std::uint64_t> source_id) {
  state.page = 1;
  state.color_filter.reset();
  state.aspect_filter = Aspect::All;
  // Filters still waiting from an earlier search must not end up on this one.
  state.pending_filters.reset();
  state.opened_item.reset();
  state.list_generation += 1;
  state.search_query = query;
  state.search_source_id = source_id;
  return fresh_list_request(
      state,
      source::Search{.query = std::move(query), .source_id = source_id, .shuffle = state.shuffle});
}

Effects set_search_text(AppState& state, std::string_view text) {
  if (in_downloads(state)) {
    // The filter is set before the rebuild, so the number in the message counts the matches of the
    // new text.
    state.downloads_filter = std::string(text::trim(text));
    state.opened_item.reset();
    state.list_generation += 1;
    rebuild_downloads_view(state);
    return message_effects(fmt::format("Found {} photos", state.items.size()));
  }
  std::optional<std::uint64_t> source_id;
  // In a source's view the search is limited to that source.
  if (const auto* shown = std::get_if<view::Source>(&state.view_mode)) source_id = shown->id;
  return start_search(state, std::string(text), source_id);
}

Effects search_with_filters(AppState& state, std::string query,
                            std::optional<std::uint64_t> source_id,
                            std::optional<std::string> color, Aspect aspect) {
  // Must come before the filters are stored, because start_search clears pending_filters.
  Effects effects = start_search(state, std::move(query), source_id);
  if (color || aspect != Aspect::All) {
    state.pending_filters = PendingFilters{.color = std::move(color), .aspect = aspect};
  }
  return effects;
}

std::optional<std::string> search_text_for_opened_item(const AppState& state) {
  if (!state.opened_item) return std::nullopt;
  const std::vector<std::string> tags = item_tags(*state.opened_item);
  if (tags.empty()) return std::nullopt;
  std::string text;
  // At most the first three tags are used: sea, sky, sand and sun give "sea sky sand".
  for (std::size_t i = 0; i < std::min<std::size_t>(tags.size(), 3); ++i) {
    if (i > 0) text += ' ';
    text += tags[i];
  }
  return text;
}

Effects search_more_like_this(AppState& state) {
  std::optional<std::string> text = search_text_for_opened_item(state);
  if (!text) return {};
  // The source id is copied into the parameter before start_search closes the opened photo it
  // comes from.
  return start_search(state, std::move(*text), state.opened_item->source_id);
}

Effects load_next_page(AppState& state, double scroll_offset) {
  if (state.paging_paused_at) {
    // The last next page failed here; asking again from the same place would repeat on
    // every render.
    if (*state.paging_paused_at == scroll_offset) return {};
    // The view has moved since the failure, so paging may be tried again.
    state.paging_paused_at.reset();
  }
  // Only one load runs at a time, and a list shorter than one page is taken to have nothing after
  // it.
  if (state.loading_more || state.loading || !state.has_more || state.items.size() < page_size ||
      !state.listing_url) {
    return {};
  }
  state.page += 1;
  // Both keys are sent below; an address holding either would carry it twice. The stored
  // address keeps its shuffle: a reload that sends no keys of its own relies on it.
  state.listing_url = remove_query_param(*state.listing_url, "page");
  std::string address = remove_query_param(*state.listing_url, "shuffle");
  state.loading_more = true;
  state.next_page_offset = scroll_offset;
  QueryParams params = put_number_param({}, "page", state.page);
  params = put_bool_param(std::move(params), "shuffle", state.shuffle);
  // The request number is not raised, since this page belongs to the list already shown. If a
  // fresh list is requested meanwhile, the numbers differ and the page can be recognized as stale.
  return Effects{.effects = {LoadItems{
                     .source = source::Url{.url = std::move(address), .params = std::move(params)},
                     .request = state.request_counter,
                     .append = true}}};
}

Effects open_item(AppState& state, Item item) {
  state.opened_is_favorite = is_favorite(state, item.id);
  // Worked out before the item is moved into the state and can no longer be read.
  const bool file_share = item_full_url_is_file_share(item);
  state.opened_item = std::move(item);
  if (file_share) return message_effects(std::string(preview_notice));
  return {};
}

// Does nothing when no photo is open or the open one is not in the current list, as there is no
// position to step from.
Effects step_item(AppState& state, std::int64_t step) {
  if (!state.opened_item || state.items.empty()) return {};
  const std::uint64_t opened_id = state.opened_item->id;
  const auto found = std::find_if(state.items.begin(), state.items.end(),
                                  [opened_id](const Item& item) { return item.id == opened_id; });
  if (found == state.items.end()) return {};
  // Signed numbers are needed for steps backwards. With 5 photos at position 0, a step of -1 gives
  // -1, then 4 once the count is added, which is the last photo. From position 4, a step of 1
  // gives 5, which wraps to 0.
  const auto count = static_cast<std::int64_t>(state.items.size());
  const auto position = static_cast<std::int64_t>(found - state.items.begin());
  // Reduce the step first so that a huge step cannot overflow.
  const std::int64_t next = ((position + step % count) % count + count) % count;
  return open_item(state, state.items[static_cast<std::size_t>(next)]);
}

Effects step_to_previous_item(AppState& state) { return step_item(state, -1); }

Effects step_to_next_item(AppState& state) { return step_item(state, 1); }

Effects close_item(AppState& state) {
  state.opened_item.reset();
  // Favourites removed while the photo was open leave the list.
  if (std::holds_alternative<view::Favorites>(state.view_mode)) return show_favorites(state);
  return {};
}

void rebuild_downloads_view(AppState& state) {
  // Filters the whole ledger anew each time, so loosening a filter brings entries back. No text
  // filter is the same as an empty one.
  state.items = filter_ledger_entries(state.ledger_entries, state.downloads_filter.value_or(""),
                                      state.color_filter, state.aspect_filter);
  // Photos the filter has just hidden must not remain selected.
  prune_selection(state);
}

void set_ledger_entries(AppState& state, LedgerEntries entries) {
  state.ledger_entries = std::move(entries);
  // Other views show lists of their own and are left alone; show_downloads rebuilds from the
  // ledger on entry.
  if (in_downloads(state)) rebuild_downloads_view(state);
}

void append_ledger_entry(AppState& state, Entry entry) {
  std::vector<Entry> one;
  one.push_back(std::move(entry));
  state.ledger_entries.record(std::move(one));
  if (in_downloads(state)) rebuild_downloads_view(state);
}

std::optional<GridStatus> grid_status(const AppState& state) {
  const bool favorites = std::holds_alternative<view::Favorites>(state.view_mode);
  // Goes by the count and not by the items, so the notice does not wait for a list to load.
  if (favorites && state.favorites_count == 0) return GridStatus::EmptyFavorites;
  if (in_downloads(state)) {
    // An empty ledger and a filter without matches are told apart, and the ledger has to be
    // checked first because both leave no items.
    if (state.ledger_entries.empty()) return GridStatus::EmptyDownloads;
    if (!state.opened_item && state.items.empty()) return GridStatus::NoResults;
    return std::nullopt;
  }
  // A collection view whose id is not in the list falls through to the general rule below.
  if (const std::optional<Collection> shown = current_collection(state)) {
    if (shown->items_count == 0) return GridStatus::EmptyCollection;
    return std::nullopt;
  }
  if (favorites || state.opened_item) return std::nullopt;
  // While a list is loading, empty items do not yet mean that there are no results.
  if (state.items.empty() && !state.loading) return GridStatus::NoResults;
  return std::nullopt;
}

std::string_view grid_status_text(GridStatus status) {
  switch (status) {
    case GridStatus::EmptyFavorites:
      return "No Favorite Photos";
    case GridStatus::NoResults:
      return "No Photos Found";
    case GridStatus::EmptyCollection:
      return "No Photos in Collection";
    case GridStatus::EmptyDownloads:
      return "No Downloads Yet";
  }
  return "No Photos Found";
}

}  // namespace lumora
