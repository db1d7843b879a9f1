// The lists and the photos in them: the sidebar's lists, the cards and their selection, the
// opened photo, favourites and collections, the keys of the root, the service's answers.

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "commands/common.hpp"
#include "commands/handlers.hpp"
#include "lumora/core/state/library.hpp"
#include "lumora/core/state/operations.hpp"
#include "lumora/core/state/reducer.hpp"
#include "lumora/core/state/selection.hpp"

namespace lumora::app {

// An answer is no command of the user's: the menus open meanwhile stay open.
ShellEffects apply(Lumora& view, msg::RequestAnswered m) {
  ShellEffects fx;
  // Only the result is moved out of the message, so reading the session in the same call is fine
  // in whichever order the arguments are evaluated.
  fx.add(apply_api_event(view.core.state, std::move(m.result), m.session));
  return fx;
}

// The state function runs first, as an argument, so operate starts with the state already changed
// and holds the effects of that change. The other list commands work the same way.
ShellEffects apply(Lumora& view, msg::ShowAll) { return operate(view, show_all(view.core.state)); }

ShellEffects apply(Lumora& view, msg::ShowFavorites) {
  return operate(view, show_favorites(view.core.state));
}

ShellEffects apply(Lumora& view, msg::ShowDownloads) {
  return operate(view, show_downloads(view.core.state));
}

ShellEffects apply(Lumora& view, msg::ShowCollection m) {
  return operate(view, show_collection(view.core.state, m.collection_id));
}

ShellEffects apply(Lumora& view, msg::ShowSource m) {
  const std::vector<Source>& sources = view.core.state.sources;
  const auto found = std::find_if(sources.begin(), sources.end(),
                                  [&](const Source& s) { return s.id == m.source_id; });
  // The source may have left the list since the message was made; then nothing changes and no menu
  // closes.
  if (found == sources.end()) return {};
  // A copy, so the title and URL passed on do not refer into the state that show_source is given
  // to change.
  const Source source = *found;
  return operate(view, show_source(view.core.state, source.title, source.url, source.id));
}

ShellEffects apply(Lumora& view, msg::ToggleTheme) {
  Settings& settings = view.core.settings;
  // Two-way switch: White gives Dark, and whatever is not White gives White.
  settings.theme = settings.theme == Theme::White ? Theme::Dark : Theme::White;
  // The flip comes first, so the settings saved here already hold the new theme.
  return just(save_settings_now(view));
}

ShellEffects apply(Lumora& view, msg::ToggleSidebar) {
  view.core.settings.sidebar_hidden = !view.core.settings.sidebar_hidden;
  return just(save_settings_now(view));
}

// Acts on the ids that came with the drop, not on the selection, so dragging an unselected card
// leaves the selection out of it.
ShellEffects apply(Lumora& view, msg::DropOnFavorites m) {
  return operate(view, favorite_items(view.core.state, m.item_ids));
}

ShellEffects apply(Lumora& view, msg::DropOnCollection m) {
  return operate(view, add_items_to_collection(view.core.state, m.collection_id, m.item_ids));
}

// Ctrl first, so Ctrl+Shift toggles; Alt and Super are not looked at. A click from the keyboard
// always opens the photo.
ShellEffects apply(Lumora& view, msg::ClickCard m) {
  // The pointer leads to the listed item itself and is null when the id is not in the list.
  const Item* item = listed_item(view.core.state, m.item_id);
  if (!item) return {};
  if (!m.from_keyboard && m.control) return operate(view, select_item(view.core.state, m.item_id));
  if (!m.from_keyboard && m.shift) return operate(view, select_range(view.core.state, m.item_id));
  // Copied before open_item gets the state to change, because the listed item must stay in place
  // for the way back to the grid.
  Item opened = *item;
  // The search input gives up the keyboard, so the root's keys work on the item view.
  ShellEffects fx = just(step::Focus{FocusTarget::Root});
  // Appended after the focus step, so the focus moves before the effects of opening are carried
  // out.
  fx.append(operate(view, open_item(view.core.state, std::move(opened))));
  return fx;
}

// The same operation as a Ctrl click, so ticking a card and Ctrl-clicking it cannot drift apart.
ShellEffects apply(Lumora& view, msg::ClickSelectTick m) {
  return operate(view, select_item(view.core.state, m.item_id));
}

ShellEffects apply(Lumora& view, msg::ClearSelection) {
  return operate(view, clear_selection(view.core.state));
}

ShellEffects apply(Lumora& view, msg::SelectAll) {
  return operate(view, select_all(view.core.state));
}

ShellEffects apply(Lumora& view, msg::PressArrowKey m) {
  AppState& state = view.core.state;
  return operate(view, m.right ? step_to_next_item(state) : step_to_previous_item(state));
}

ShellEffects apply(Lumora& view, msg::CloseItem) {
  // LeavingPhoto also closes the photo's collections menu, which would otherwise still be marked
  // open for the next photo.
  return operate(view, close_item(view.core.state), Closing::LeavingPhoto);
}

// The first that applies: the dialog closes; the open menus close; the selection is cleared;
// the opened photo closes.
ShellEffects apply(Lumora& view, msg::Dismiss) {
  // Read before dismiss_popups, which resets the dialog; afterwards a closed dialog could not be
  // told from a closed menu, and only the dialog hands the focus back to the root.
  const bool dialog_was_open = view.popups.collection_dialog.has_value();
  if (dismiss_popups(view.popups)) {
    return dialog_was_open ? just(step::Focus{FocusTarget::Root}) : ShellEffects{};
  }
  AppState& state = view.core.state;
  // The selection is looked at only in the grid. With a photo open, Escape closes the photo and
  // this function leaves the selection alone; a further press can then clear it.
  if (!state.opened_item) {
    if (state.selection.empty()) return {};
    return operate(view, clear_selection(state));
  }
  return operate(view, close_item(state), Closing::LeavingPhoto);
}

ShellEffects apply(Lumora& view, msg::ToggleFavorite m) {
  AppState& state = view.core.state;
  return operate(view, m.favorite ? remove_favorite(state, m.photo_id)
                                  : add_favorite(state, m.photo_id));
}

ShellEffects apply(Lumora& view, msg::ToggleInCollection m) {
  return operate(view, toggle_item_in_collection(view.core.state, m.collection_id, m.photo_id));
}

ShellEffects apply(Lumora& view, msg::ToggleItemCollectionsMenu) {
  // Changes the flag directly rather than through operate: opening a menu is no state operation
  // and must not close the other popups.
  view.popups.collections_menu_open = !view.popups.collections_menu_open;
  return {};
}

ShellEffects apply(Lumora& view, msg::CloseItemCollectionsMenu) {
  // Sets the flag instead of flipping it, so closing a menu that is already closed does nothing.
  view.popups.collections_menu_open = false;
  return {};
}

ShellEffects apply(Lumora& view, msg::FavoriteSelection) {
  return operate(view, favorite_selection_reported(view.core.state));
}

ShellEffects apply(Lumora& view, msg::UnfavoriteSelection) {
  return operate(view, unfavorite_selection_reported(view.core.state));
}

ShellEffects apply(Lumora& view, msg::ToggleBulkCollectionsMenu) {
  view.popups.bulk_collections_menu_open = !view.popups.bulk_collections_menu_open;
  return {};
}

ShellEffects apply(Lumora& view, msg::CloseBulkCollectionsMenu) {
  view.popups.bulk_collections_menu_open = false;
  return {};
}

ShellEffects apply(Lumora& view, msg::AddSelectionToCollection m) {
  // Works on the whole selection held in the state; the message names only the collection.
  return operate(view, add_selection_to_collection_reported(view.core.state, m.collection_id));
}

ShellEffects apply(Lumora& view, msg::RemoveSelectionFromCollection m) {
  return operate(view,
                 remove_selection_from_collection_reported(view.core.state, m.collection_id));
}

}  // namespace lumora::app
