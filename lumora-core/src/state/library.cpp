/*
 * Changes favorites and collections in the local state at once and returns the matching edits as
 * effects for the caller to send. Single-item functions do the work; the list versions loop over
 * them and merge their effects, and the selection versions pass in the selected ids. The reported
 * versions also store a BulkReport with the edits still waiting for an answer. Creating and
 * deleting a collection differ: they leave the local list of collections alone and only send the
 * request.
 */
#include "lumora/core/state/library.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "lumora/api/text/text.hpp"
#include "lumora/core/state/id_list.hpp"
#include "lumora/core/state/operations.hpp"
#include "lumora/core/state/selection.hpp"
#include "state_internal.hpp"

namespace lumora {

// The pointer goes straight into state.collections, so it must not be kept across anything that
// adds, removes or reorders collections. It is null for an unknown id.
Collection* find_collection_mut(AppState& state, std::uint64_t id) {
  const auto found = std::find_if(state.collections.begin(), state.collections.end(),
                                  [id](const Collection& c) { return c.id == id; });
  return found == state.collections.end() ? nullptr : &*found;
}

bool shows_collection(const AppState& state, std::uint64_t collection_id) {
  const auto* shown = std::get_if<view::Collection>(&state.view_mode);
  return shown && shown->id == collection_id;
}

namespace {

// A copy is needed because unfavoriting can erase from state.selection while the ids are still
// being walked.
std::vector<std::uint64_t> selected_ids(const AppState& state) {
  return {state.selection.begin(), state.selection.end()};
}

// Remembers the edits the bulk operation sent, to report on them once all are answered.
Effects reported(AppState& state, BulkEdit kind, std::string title, Effects effects) {
  BulkReport report{.kind = kind, .collection_title = std::move(title)};
  for (const Effect& effect : effects.effects) {
    // Each edit is stored by value, so the report can still recognize its answers after the
    // effects have been handed away.
    if (const auto* edit = std::get_if<LibraryEdit>(&effect)) report.waiting.push_back(*edit);
  }
  // With no edit sent, no answer will come to complete the report, so the message goes out now.
  // This happens when, for example, every selected photo was already a favorite.
  if (report.waiting.empty()) {
    effects.messages.push_back(bulk_report_message(report));
  } else {
    state.bulk_reports.push_back(std::move(report));
  }
  return effects;
}

// An unknown collection gives an empty title, not an error.
std::string collection_title(const AppState& state, std::uint64_t collection_id) {
  const std::optional<Collection> collection = find_collection(state, collection_id);
  return collection ? collection->title : std::string();
}

}  // namespace

// The number shown is the report's reached count, not the size of the selection the operation
// started from.
std::string bulk_report_message(const BulkReport& report) {
  switch (report.kind) {
    case BulkEdit::AddFavorites:
      return fmt::format("Added {} photos to Favorites", report.reached);
    case BulkEdit::RemoveFavorites:
      return fmt::format("Removed {} photos from Favorites", report.reached);
    case BulkEdit::AddToCollection:
      return fmt::format("Added {} photos to {}", report.reached, report.collection_title);
    case BulkEdit::RemoveFromCollection:
      return fmt::format("Removed {} photos from {}", report.reached, report.collection_title);
  }
  return {};
}

bool is_favorite(const AppState& state, std::uint64_t id) {
  return contains_id_text(state.favorite_ids, id);
}

// Returns a copy, which stays valid when the state changes later; find_collection_mut is the one
// to use for edits.
std::optional<Collection> find_collection(const AppState& state, std::uint64_t id) {
  const auto found = std::find_if(state.collections.begin(), state.collections.end(),
                                  [id](const Collection& c) { return c.id == id; });
  if (found == state.collections.end()) return std::nullopt;
  return *found;
}

std::optional<Collection> current_collection(const AppState& state) {
  const auto* shown = std::get_if<view::Collection>(&state.view_mode);
  if (!shown) return std::nullopt;
  return find_collection(state, shown->id);
}

bool collection_contains_item(const AppState& state, std::uint64_t collection_id,
                              std::uint64_t item_id) {
  const auto found =
      std::find_if(state.collections.begin(), state.collections.end(),
                   [collection_id](const Collection& c) { return c.id == collection_id; });
  if (found == state.collections.end()) return false;
  // Membership is read from the comma-separated text, which is split anew on each call.
  return contains_id_text(split_id_list(found->items_flat), item_id);
}

// Empty both for an item without a source id and for one whose source is not in the loaded list.
std::optional<Source> find_item_source(const AppState& state, const Item& item) {
  if (!item.source_id) return std::nullopt;
  const auto found = std::find_if(state.sources.begin(), state.sources.end(),
                                  [&item](const Source& s) { return s.id == *item.source_id; });
  if (found == state.sources.end()) return std::nullopt;
  return *found;
}

ItemCredit item_credit(const AppState& state, const Item& item) {
  return build_item_credit(item, find_item_source(state, item));
}

Effects add_favorite(AppState& state, std::uint64_t id) {
  // An id already in the list ends here, so the count is not raised twice and no second edit is
  // sent.
  if (!add_id_text(state.favorite_ids, id)) return {};
  state.favorites_count += 1;
  if (state.opened_item && state.opened_item->id == id) state.opened_is_favorite = true;
  return Effects{.effects = {LibraryEdit{library_edit::AddFavorite{.item_id = id}}}};
}

Effects remove_favorite(AppState& state, std::uint64_t id) {
  if (!remove_id_text(state.favorite_ids, id)) return {};
  // The count is a number of its own beside the id list, so it is held at zero rather than trusted
  // to match.
  if (state.favorites_count > 0) state.favorites_count -= 1;
  if (state.opened_item && state.opened_item->id == id) state.opened_is_favorite = false;
  // Only the favorites view loses the photo from its list. It also leaves the selection there,
  // since a later bulk action would otherwise act on a photo that is no longer shown.
  if (std::holds_alternative<view::Favorites>(state.view_mode)) {
    std::erase_if(state.items, [id](const Item& item) { return item.id == id; });
    state.selection.erase(id);
  }
  return Effects{.effects = {LibraryEdit{library_edit::RemoveFavorite{.item_id = id}}}};
}

Effects favorite_items(AppState& state, const std::vector<std::uint64_t>& ids) {
  Effects effects;
  for (const std::uint64_t id : ids)
    effects = merge_effects(std::move(effects), add_favorite(state, id));
  return effects;
}

Effects unfavorite_items(AppState& state, const std::vector<std::uint64_t>& ids) {
  Effects effects;
  for (const std::uint64_t id : ids) {
    effects = merge_effects(std::move(effects), remove_favorite(state, id));
  }
  // One pass after the loop is enough, as all removals are done by then.
  prune_selection(state);
  return effects;
}

Effects favorite_selection(AppState& state) { return favorite_items(state, selected_ids(state)); }

Effects unfavorite_selection(AppState& state) {
  return unfavorite_items(state, selected_ids(state));
}

Effects toggle_item_in_collection(AppState& state, std::uint64_t collection_id,
                                  std::uint64_t item_id) {
  Collection* collection = find_collection_mut(state, collection_id);
  if (!collection) return {};
  std::vector<std::string> ids = split_id_list(collection->items_flat);
  LibraryEdit edit;
  // The attempt to remove also decides the direction: if the id was not there, it is added. With
  // "4,7,9", toggling 7 leaves "4,9" and sends a removal; toggling 7 again gives "4,9,7" and sends
  // an addition.
  if (remove_id_text(ids, item_id)) {
    edit = library_edit::RemoveFromCollection{.collection_id = collection_id, .item_id = item_id};
  } else {
    ids.push_back(std::to_string(item_id));
    edit = library_edit::AddToCollection{.collection_id = collection_id, .item_id = item_id};
  }
  // Text and count are both written from the same list, so they agree afterwards. An id the text
  // held twice was dropped by the split and is counted once.
  collection->items_flat = join_id_list(ids);
  collection->items_count = static_cast<std::uint32_t>(ids.size());
  return Effects{.effects = {std::move(edit)}};
}

// An id that occurs twice in the list is flipped twice and ends up where it began.
Effects toggle_items_in_collection(AppState& state, std::uint64_t collection_id,
                                   const std::vector<std::uint64_t>& ids) {
  Effects effects;
  for (const std::uint64_t id : ids) {
    effects =
        merge_effects(std::move(effects), toggle_item_in_collection(state, collection_id, id));
  }
  return effects;
}

Effects add_items_to_collection(AppState& state, std::uint64_t collection_id,
                                const std::vector<std::uint64_t>& ids) {
  Effects effects;
  for (const std::uint64_t id : ids) {
    // Toggling a member would take it out, so members are passed over. The check reads the state
    // as the previous rounds left it, so a repeated id is added once.
    if (collection_contains_item(state, collection_id, id)) continue;
    effects =
        merge_effects(std::move(effects), toggle_item_in_collection(state, collection_id, id));
  }
  return effects;
}

Effects add_selection_to_collection(AppState& state, std::uint64_t collection_id) {
  return add_items_to_collection(state, collection_id, selected_ids(state));
}

Effects remove_items_from_collection(AppState& state, std::uint64_t collection_id,
                                     const std::vector<std::uint64_t>& ids) {
  // Only current members may reach the toggle, which would add all others to the collection.
  std::vector<std::uint64_t> members;
  for (const std::uint64_t id : ids) {
    if (collection_contains_item(state, collection_id, id)) members.push_back(id);
  }
  Effects effects = toggle_items_in_collection(state, collection_id, members);
  if (shows_collection(state, collection_id)) {
    // Uses the ids asked for, not just the members, so a photo that is still listed but no longer
    // belongs to the collection goes too.
    std::erase_if(state.items, [&ids](const Item& item) {
      return std::find(ids.begin(), ids.end(), item.id) != ids.end();
    });
    prune_selection(state);
  }
  return effects;
}

Effects remove_selection_from_collection(AppState& state, std::uint64_t collection_id) {
  return remove_items_from_collection(state, collection_id, selected_ids(state));
}

Effects favorite_selection_reported(AppState& state) {
  return reported(state, BulkEdit::AddFavorites, {}, favorite_selection(state));
}

Effects unfavorite_selection_reported(AppState& state) {
  return reported(state, BulkEdit::RemoveFavorites, {}, unfavorite_selection(state));
}

Effects add_selection_to_collection_reported(AppState& state, std::uint64_t collection_id) {
  // The title is copied into the report, so a rename before the last answer does not change the
  // message.
  std::string title = collection_title(state, collection_id);
  return reported(state, BulkEdit::AddToCollection, std::move(title),
                  add_selection_to_collection(state, collection_id));
}

Effects remove_selection_from_collection_reported(AppState& state, std::uint64_t collection_id) {
  std::string title = collection_title(state, collection_id);
  return reported(state, BulkEdit::RemoveFromCollection, std::move(title),
                  remove_selection_from_collection(state, collection_id));
}

// Leaves the state as it is: the request carries only a title, and there is no id yet to list a
// collection under.
Effects create_collection(AppState&, std::string_view name) {
  const std::string_view title = text::trim(name);
  if (title.empty()) return {};
  return Effects{
      .effects = {CollectionsEdit{collections_edit::Create{.title = std::string(title)}}}};
}

Effects rename_collection(AppState& state, std::uint64_t id, std::string_view name) {
  const std::string_view title = text::trim(name);
  Collection* collection = find_collection_mut(state, id);
  // An unknown collection, a blank name or an unchanged name sends nothing.
  if (!collection || title.empty() || title == collection->title) return {};
  collection->title = std::string(title);
  return Effects{.effects = {LibraryEdit{
                     library_edit::RenameCollection{.title = collection->title, .id = id}}}};
}

Effects delete_collection(AppState& state, std::uint64_t id) {
  Effects effects{.effects = {CollectionsEdit{collections_edit::Delete{.id = id}}}};
  // Whatever view was open, the display goes back to all photos. The collection's own entry is not
  // erased here.
  set_view_mode(state, view::All{});
  state.items.clear();
  // The deletion stays ahead of the list request in the merged effects.
  return merge_effects(std::move(effects), fresh_list_request(state, source::All{}));
}

}  // namespace lumora
