#include "lumora/core/state/reducer.hpp"

#include <fmt/format.h>

#include <utility>

#include "lumora/base/overloaded.hpp"
#include "lumora/core/state/id_list.hpp"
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
                        [](const api_error::Http& http) {
                          return http.message.value_or(std::string(invalid_login_message));
                        },
                        [](const api_error::Api& api) { return api.message; },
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
  // signing_in stays set until the user's library arrives.
  return Effects{.effects = {LoadBootstrap{.request = state.request_counter}, LoadUserData{}},
                 .token_to_store = std::move(token)};
}

Effects bootstrap_loaded(AppState& state, BootstrapLoaded answer) {
  const bool current = answer.request == state.request_counter;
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
    return message_effects(std::string(offline_message));
  }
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

Effects library_edited(AppState&, const LibraryEdited& answer) {
  // Local changes stay; only a failed rename is worth telling.
  if (!answer.result && std::holds_alternative<library_edit::RenameCollection>(answer.edit)) {
    return message_effects(std::string(connection_error_message));
  }
  return {};
}

Effects collections_edited(AppState& state, CollectionsEdited answer) {
  if (!answer.result) return message_effects(std::string(connection_error_message));
  state.collections = std::move(answer.result->collections);
  return {};
}

}  // namespace

Effects apply_api_event(AppState& state, EffectResult result) {
  return std::visit(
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
}

}  // namespace lumora
