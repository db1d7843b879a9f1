#pragma once

// Favourites and collections. Every change is made locally at once and sent
// afterwards; the reducer undoes it when its request fails.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "lumora/api/client/records.hpp"
#include "lumora/core/records/item_helpers.hpp"
#include "lumora/core/state/app_state.hpp"
#include "lumora/core/state/effects.hpp"

namespace lumora {

bool is_favorite(const AppState& state, std::uint64_t id);
std::optional<Collection> find_collection(const AppState& state, std::uint64_t id);
std::optional<Collection> current_collection(const AppState& state);  // Collection view only
bool collection_contains_item(const AppState& state, std::uint64_t collection_id,
                              std::uint64_t item_id);
std::optional<Source> find_item_source(const AppState& state, const Item& item);
ItemCredit item_credit(const AppState& state, const Item& item);

Effects add_favorite(AppState& state,
                     std::uint64_t id);  // nothing when already one
Effects remove_favorite(AppState& state,
                        std::uint64_t id);  // drops it from Favorites
Effects favorite_items(AppState& state, const std::vector<std::uint64_t>& ids);
Effects unfavorite_items(AppState& state, const std::vector<std::uint64_t>& ids);
Effects favorite_selection(AppState& state);
Effects unfavorite_selection(AppState& state);

// The bulk bar's edits of the selection: as above, and once every request they sent is
// answered, one message with the number that reached the service ("Added {} photos to
// Favorites", "Removed {} photos from Favorites", "Added {} photos to {title}", "Removed {}
// photos from {title}"; at once when nothing needed sending), followed by the failure's
// message when any failed (alone when none reached it).
Effects favorite_selection_reported(AppState& state);
Effects unfavorite_selection_reported(AppState& state);
Effects add_selection_to_collection_reported(AppState& state, std::uint64_t collection_id);
Effects remove_selection_from_collection_reported(AppState& state, std::uint64_t collection_id);

// Membership edits keep "items_count" equal to the number of ids in
// "items_flat".
Effects toggle_item_in_collection(AppState& state, std::uint64_t collection_id,
                                  std::uint64_t item_id);
Effects toggle_items_in_collection(AppState& state, std::uint64_t collection_id,
                                   const std::vector<std::uint64_t>& ids);
Effects add_items_to_collection(AppState& state, std::uint64_t collection_id,
                                const std::vector<std::uint64_t>& ids);  // members skipped
Effects add_selection_to_collection(AppState& state, std::uint64_t collection_id);
// Non-members are skipped, but in that collection's view every given id leaves
// the grid.
Effects remove_items_from_collection(AppState& state, std::uint64_t collection_id,
                                     const std::vector<std::uint64_t>& ids);
Effects remove_selection_from_collection(AppState& state, std::uint64_t collection_id);

Effects create_collection(AppState& state,
                          std::string_view name);  // the answer lists it
Effects rename_collection(AppState& state, std::uint64_t id, std::string_view name);
Effects delete_collection(AppState& state, std::uint64_t id);  // and shows All

}  // namespace lumora
