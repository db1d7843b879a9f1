/*
 * Keeps the set of selected item ids in step with the listed items. A toggle moves the range
 * anchor, while a range only reads it. The reducer prunes after it replaces or clears the list, so
 * ids that left it drop out.
 */
#include "lumora/core/state/selection.hpp"

#include <algorithm>
#include <optional>

#include "lumora/core/state/id_list.hpp"

namespace lumora {
namespace {

std::optional<std::size_t> position_of(const std::vector<Item>& items, std::uint64_t id) {
  const auto found =
      std::find_if(items.begin(), items.end(), [id](const Item& item) { return item.id == id; });
  if (found == items.end()) return std::nullopt;
  return static_cast<std::size_t>(found - items.begin());
}

}  // namespace

bool is_selected(const AppState& state, std::uint64_t id) { return state.selection.contains(id); }

std::vector<Item> selected_items(const AppState& state) {
  std::vector<Item> selected;
  for (const Item& item : state.items) {
    if (state.selection.contains(item.id)) selected.push_back(item);
  }
  return selected;
}

// An unselected item is dragged alone, and the selection stays as it was.
std::vector<std::uint64_t> drag_item_ids(const AppState& state, std::uint64_t id) {
  if (!state.selection.contains(id)) return {id};
  return {state.selection.begin(), state.selection.end()};
}

Effects select_item(AppState& state, std::uint64_t id) {
  if (!state.selection.erase(id)) state.selection.insert(id);
  // Set even when the click deselects the item.
  state.range_anchor = id;
  return {};
}

Effects select_range(AppState& state, std::uint64_t id) {
  const std::optional<std::size_t> clicked = position_of(state.items, id);
  if (!clicked) return {};
  std::size_t anchor = 0;
  // With no anchor, or one no longer listed, the range starts at the top.
  if (state.range_anchor) anchor = position_of(state.items, *state.range_anchor).value_or(0);
  // minmax returns references, so neither argument may be a temporary.
  const auto [first, last] = std::minmax(*clicked, anchor);
  // Adds to the selection, both ends included: anchor 5 and click 2 add positions 2 to 5.
  for (std::size_t i = first; i <= last; ++i) state.selection.insert(state.items[i].id);
  return {};
}

Effects select_all(AppState& state) {
  state.selection = item_id_set(state.items);
  return {};
}

Effects clear_selection(AppState& state) {
  state.selection.clear();
  state.range_anchor.reset();
  return {};
}

void prune_selection(AppState& state) {
  const std::set<std::uint64_t> listed = item_id_set(state.items);
  std::erase_if(state.selection, [&listed](std::uint64_t id) { return !listed.contains(id); });
  // While other ids remain, an unlisted anchor may stay; select_range copes with it.
  if (state.selection.empty()) state.range_anchor.reset();
}

}  // namespace lumora
