#include "lumora/core/state/reducer.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "lumora/base/overloaded.hpp"
#include "lumora/core/state/id_list.hpp"
#include "lumora/core/state/library.hpp"
#include "lumora/core/state/operations.hpp"
#include "lumora/core/state/selection.hpp"
#include "state_internal.hpp"

namespace lumora {
namespace {

constexpr std::string_view offline_message = "Offline - could not connect to server";
constexpr std::string_view invalid_login_message = "Invalid login or password";
constexpr std::string_view search_unavailable_message =
    "Search is unavailable right now, please try again later";
constexpr std::string_view sign_in_again_message = "Please sign in again";
constexpr std::string_view connection_error_message = "Error, check your connection";

bool is_offline(const ApiError& error) { return std::holds_alternative<api_error::Offline>(error); }

// The offline message for Offline, nothing for any other failure.
Effects offline_only(const ApiError& error) {
  if (is_offline(error)) return message_effects(std::string(offline_message));
  return {};
}

std::string sign_in_failure_message(const ApiError& error) {
  return std::visit(Overloaded{
                        [](const api_error::Offline&) { return std::string(offline_message); },
                        // An empty text is what is left of a message that held a secret.
                        [](const api_error::Http& http) {
                          if (!http.message || http.message->empty()) {
                            return std::string(invalid_login_message);
                          }
                          return *http.message;
                        },
                        [](const api_error::Api& api) {
                          if (api.message.empty()) return std::string(invalid_login_message);
                          return api.message;
                        },
                        [](const api_error::Decode&) { return std::string(invalid_login_message); },
                        [](const api_error::Url&) { return std::string(invalid_login_message); },
                    },
                    error);
}

// A fresh page, a start-up feed: full from page_size items on.
bool first_page_is_full(const std::vector<Item>& items) { return items.size() >= page_size; }

// An appended page: full when it holds anything and the service counts a full page.
bool appended_page_is_full(const ItemsPage& page) {
  return !page.items.empty() && page.meta.count >= page_size;
}

Effects signed_in(AppState& state, SignedIn answer) {
  if (!answer.result) {
    state.signing_in = false;
    return message_effects(sign_in_failure_message(answer.result.error()));
  }
  std::string token = std::move(answer.result->integration_token);
  state.signed_in = true;
  state.token = token;
  state.request_counter += 1;
  state.sources_reload = Reload::None;
  state.library_reload = Reload::None;
  // signing_in stays set until the user's library arrives.
  return Effects{.effects = {LoadBootstrap{.request = state.request_counter}, LoadUserData{}},
                 .token_to_store = std::move(token)};
}

Effects bootstrap_loaded(AppState& state, BootstrapLoaded answer) {
  const bool current = answer.request == state.request_counter;
  // Any feed answers for the sources; a failed one is asked for again later.
  state.sources_reload = answer.result ? Reload::None : Reload::Wanted;
  if (!answer.result) {
    // The sources belong to no list, so even a stale feed decides them.
    state.sources.clear();
    if (current) {
      state.items.clear();
      state.loading = false;
      prune_selection(state);
    }
    return offline_only(answer.result.error());
  }
  Bootstrap& feed = *answer.result;
  state.sources = std::move(feed.sources);
  if (current) {
    state.has_more = first_page_is_full(feed.items);
    state.items = std::move(feed.items);
    state.listing_url = std::move(feed.meta.refresh_url);
    state.loading = false;
    state.paging_paused_at.reset();
    prune_selection(state);
  }
  return {};
}

Effects user_data_loaded(AppState& state, UserDataLoaded answer) {
  state.signing_in = false;
  if (!answer.result) {
    if (std::holds_alternative<api_error::Api>(answer.result.error())) {
      // The service no longer accepts the token.
      Effects effects = sign_out_state(state);
      effects.messages.emplace_back(sign_in_again_message);
      return effects;
    }
    state.collections.clear();
    const bool asked_again = state.library_reload == Reload::Asked;
    // Only a service out of reach is worth asking again once it answers: a library that fails
    // while the service is up would fail again after every later success.
    state.library_reload = is_offline(answer.result.error()) ? Reload::Wanted : Reload::None;
    if (asked_again) return {};  // the first failure was told
    return message_effects(std::string(offline_message));
  }
  state.library_reload = Reload::None;
  UserData& library = *answer.result;
  state.collections = std::move(library.collections);
  state.favorite_ids = split_id_list(library.favorites);
  state.favorites_count = library.favorites_count;
  return {};
}

Effects appended_page_loaded(AppState& state, ItemsLoaded answer) {
  state.loading_more = false;
  if (!answer.result) {
    // The same page is asked for again, but only from another scroll offset.
    if (state.page > 1) state.page -= 1;
    state.paging_paused_at = state.next_page_offset;
    return offline_only(answer.result.error());
  }
  ItemsPage& page = *answer.result;
  state.has_more = appended_page_is_full(page);
  state.items.insert(state.items.end(), std::make_move_iterator(page.items.begin()),
                     std::make_move_iterator(page.items.end()));
  return {};
}

Effects first_page_loaded(AppState& state, ItemsLoaded answer) {
  state.loading = false;
  const bool search = std::holds_alternative<source::Search>(answer.source);
  if (!answer.result) {
    const ApiError& error = answer.result.error();
    if (search) {
      // The previous results stay on screen.
      if (is_offline(error)) return message_effects(std::string(offline_message));
      return message_effects(std::string(search_unavailable_message));
    }
    state.items.clear();
    state.has_more = false;
    prune_selection(state);
    return offline_only(error);
  }
  ItemsPage& page = *answer.result;
  state.page = 1;
  state.has_more = first_page_is_full(page.items);
  state.items = std::move(page.items);
  state.paging_paused_at.reset();
  prune_selection(state);
  state.listing_url = std::move(page.meta.refresh_url);
  // A list asked for by its address (a colour, aspect or shuffle change, a saved search's
  // filters) is another list: the grid shows it from its top.
  if (std::holds_alternative<source::Url>(answer.source)) state.list_generation += 1;
  if (!search) return {};

  state.view_mode = view::SearchResults{};
  state.search_total = page.meta.search_results_count.value_or(state.items.size());
  std::optional<PendingFilters> pending = std::exchange(state.pending_filters, std::nullopt);
  if (!pending) return message_effects(fmt::format("Found {} photos", *state.search_total));

  // A saved search's colour and aspect cannot ride on the search request itself.
  state.color_filter = pending->color;
  state.aspect_filter = pending->aspect;
  return reload_listing_without(
      state, {"color", "aspect"},
      listing_filter_params(state.shuffle, pending->color, pending->aspect));
}

Effects items_loaded(AppState& state, ItemsLoaded answer) {
  // An answer to an older list, also a failed one, changes nothing.
  if (answer.request != state.request_counter) return {};
  if (answer.append) return appended_page_loaded(state, std::move(answer));
  return first_page_loaded(state, std::move(answer));
}

// Puts the item in the collection or takes it out; true when that changed anything.
bool set_membership(AppState& state, std::uint64_t collection_id, std::uint64_t item_id,
                    bool member) {
  Collection* collection = find_collection_mut(state, collection_id);
  if (!collection) return false;
  std::vector<std::string> ids = split_id_list(collection->items_flat);
  if (member == contains_id_text(ids, item_id)) return false;
  if (member) {
    ids.push_back(std::to_string(item_id));
  } else {
    remove_id_text(ids, item_id);
  }
  collection->items_flat = join_id_list(ids);
  collection->items_count = static_cast<std::uint32_t>(ids.size());
  return true;
}

// Undoes what the operation did locally for an edit the service never got. True when photos
// left the shown list for it: only the service can give them back.
bool undo_edit(AppState& state, const LibraryEdit& edit) {
  const auto opened = [&state](std::uint64_t id) {
    return state.opened_item && state.opened_item->id == id;
  };
  return std::visit(
      Overloaded{
          [&](const library_edit::AddFavorite& add) {
            if (!remove_id_text(state.favorite_ids, add.item_id)) return false;
            if (state.favorites_count > 0) state.favorites_count -= 1;
            if (opened(add.item_id)) state.opened_is_favorite = false;
            return false;
          },
          [&](const library_edit::RemoveFavorite& remove) {
            if (!add_id_text(state.favorite_ids, remove.item_id)) return false;
            state.favorites_count += 1;
            if (opened(remove.item_id)) state.opened_is_favorite = true;
            return std::holds_alternative<view::Favorites>(state.view_mode);
          },
          [&](const library_edit::AddToCollection& add) {
            set_membership(state, add.collection_id, add.item_id, false);
            return false;
          },
          [&](const library_edit::RemoveFromCollection& remove) {
            return set_membership(state, remove.collection_id, remove.item_id, true) &&
                   shows_collection(state, remove.collection_id);
          },
          // The edit does not carry the old title: the rename stays, with its message.
          [](const library_edit::RenameCollection&) { return false; },
      },
      edit);
}

// The shown favourites or collection once more, from the service.
Effects relist(AppState& state) {
  if (std::holds_alternative<view::Favorites>(state.view_mode)) {
    return fresh_list_request(state, source::Favorites{.shuffle = state.shuffle});
  }
  if (const auto* shown = std::get_if<view::Collection>(&state.view_mode)) {
    return fresh_list_request(state, source::Collection{.id = shown->id, .shuffle = state.shuffle});
  }
  return {};
}

Effects library_edited(AppState& state, const LibraryEdited& answer) {
  std::optional<std::string> failure;
  bool relist_needed = false;
  if (!answer.result) {
    const bool rename = std::holds_alternative<library_edit::RenameCollection>(answer.edit);
    failure = std::string(is_offline(answer.result.error()) && !rename ? offline_message
                                                                       : connection_error_message);
    relist_needed = undo_edit(state, answer.edit);
  }
  // One answer of a bulk edit: the edit reports once the last one is in.
  const auto report =
      std::find_if(state.bulk_reports.begin(), state.bulk_reports.end(), [&](const BulkReport& r) {
        return std::find(r.waiting.begin(), r.waiting.end(), answer.edit) != r.waiting.end();
      });
  if (report != state.bulk_reports.end()) {
    report->waiting.erase(std::find(report->waiting.begin(), report->waiting.end(), answer.edit));
    if (answer.result) {
      report->reached += 1;
    } else if (!report->failure) {
      report->failure = failure;
    }
    report->relist = report->relist || relist_needed;
    if (!report->waiting.empty()) return {};
    const BulkReport done = std::move(*report);
    state.bulk_reports.erase(report);
    Effects effects;
    if (done.reached > 0 || !done.failure) effects.messages.push_back(bulk_report_message(done));
    if (done.failure) effects.messages.push_back(*done.failure);
    if (done.relist) effects = merge_effects(std::move(effects), relist(state));
    return effects;
  }
  if (!failure) return {};
  Effects effects = message_effects(std::move(*failure));
  if (relist_needed) effects = merge_effects(std::move(effects), relist(state));
  return effects;
}

Effects collections_edited(AppState& state, CollectionsEdited answer) {
  if (!answer.result) return message_effects(std::string(connection_error_message));
  state.collections = std::move(answer.result->collections);
  return {};
}

bool succeeded(const EffectResult& result) {
  return std::visit([](const auto& answer) { return answer.result.has_value(); }, result);
}

// What a failed load left empty, asked for again now that the service answers. The feed goes
// out with request 0, which no list ever has (a signed-in state numbers them from 1): only
// its sources are taken.
Effects reload_what_failed(AppState& state) {
  Effects effects;
  if (!state.signed_in) return effects;
  if (state.sources_reload == Reload::Wanted) {
    state.sources_reload = Reload::Asked;
    effects.effects.push_back(LoadBootstrap{.request = 0});
  }
  if (state.library_reload == Reload::Wanted && state.token) {
    state.library_reload = Reload::Asked;
    effects.effects.push_back(LoadUserData{});
  }
  return effects;
}

}  // namespace

Effects apply_api_event(AppState& state, EffectResult result) {
  const bool answered = succeeded(result);
  Effects effects = std::visit(
      Overloaded{
          [&state](SignedIn& answer) { return signed_in(state, std::move(answer)); },
          [&state](BootstrapLoaded& answer) { return bootstrap_loaded(state, std::move(answer)); },
          [&state](UserDataLoaded& answer) { return user_data_loaded(state, std::move(answer)); },
          [&state](ItemsLoaded& answer) { return items_loaded(state, std::move(answer)); },
          [&state](LibraryEdited& answer) { return library_edited(state, answer); },
          [&state](CollectionsEdited& answer) {
            return collections_edited(state, std::move(answer));
          },
      },
      result);
  if (answered) effects = merge_effects(std::move(effects), reload_what_failed(state));
  return effects;
}

Effects apply_api_event(AppState& state, EffectResult result, std::uint64_t session) {
  if (session != state.session) return {};
  return apply_api_event(state, std::move(result));
}

}  // namespace lumora
