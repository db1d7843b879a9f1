#pragma once

// The grid's multi-selection: an ordered set of ids with the anchor of
// Shift-click ranges.

#include <cstdint>
#include <vector>

#include "lumora/api/client/records.hpp"
#include "lumora/core/state/app_state.hpp"
#include "lumora/core/state/effects.hpp"

namespace lumora {

bool is_selected(const AppState& state, std::uint64_t id);
std::vector<Item> selected_items(const AppState& state);  // in list order
// The selection in ascending order when the id is selected, else the id alone.
std::vector<std::uint64_t> drag_item_ids(const AppState& state, std::uint64_t id);

// Toggles the id (tick or Ctrl-click); the id becomes the anchor either way.
Effects select_item(AppState& state, std::uint64_t id);
// Adds the listed items from the anchor (the first item when it has none or is
// unlisted) to the id; the anchor stays.
Effects select_range(AppState& state, std::uint64_t id);
Effects select_all(AppState& state);
Effects clear_selection(AppState& state);
// Keeps only listed ids; clears the anchor when nothing stays.
void prune_selection(AppState& state);

}  // namespace lumora
