// FIXME: least forms of the root-view operations (see root_operations.hpp).

#include "lumora/app/app/root_operations.hpp"

#include <string>

#include "lumora/app/app/effects_executor.hpp"
#include "lumora/app/app/root_inputs.hpp"
#include "lumora/core/state/library.hpp"
#include "lumora/core/state/operations.hpp"
#include "lumora/core/state/selection.hpp"

namespace lumora::app {

namespace {

// The view may have no window, in which case the focus stays where it is.
void focus_root(Lumora& view) {
  if (view.window != nullptr) view.window->focus(view.focus_handle);
}

}  // namespace

// Only clears flags: it neither touches the collection dialog nor notifies the view.
void close_menus(Lumora& view) {
  view.color_menu_open = false;
  view.collections_menu_open = false;
  view.bulk_collections_menu_open = false;
  view.recent_menu_open = false;
}

void submit_sign_in(Lumora& view) {
  // One request at a time: the button and Enter do nothing while one is on its way.
  if (view.state.signing_in) return;
  std::string email = view.email_input.text();
  std::string password = view.password_input.text();
  close_menus(view);
  run_effects(view, begin_sign_in(view.state, std::move(email), std::move(password)));
}

void open_collection_dialog(Lumora& view, CollectionDialogKind kind, std::uint64_t collection_id) {
  std::string name;
  // Only a rename starts with text. An id that find_collection does not know leaves the field
  // empty, as for the other kinds.
  if (kind == CollectionDialogKind::EditCollection) {
    if (auto collection = find_collection(view.state, collection_id)) name = collection->title;
  }
  view.collection_name_input.set_text(std::move(name));
  if (view.window != nullptr) view.collection_name_input.focus(*view.window);
  view.collection_dialog = CollectionDialog{.kind = kind, .collection_id = collection_id};
  notify(view);
}

void submit_collection_dialog(Lumora& view) {
  if (!view.collection_dialog) return;
  const std::string name = view.collection_name_input.text();
  // Copied out, so the kind and id stay usable while the effects run, whatever they do to
  // view.collection_dialog.
  const CollectionDialog dialog = *view.collection_dialog;
  close_menus(view);
  switch (dialog.kind) {
    case CollectionDialogKind::NewCollection:
      run_effects(view, create_collection(view.state, name));
      break;
    case CollectionDialogKind::EditCollection:
      run_effects(view, rename_collection(view.state, dialog.collection_id, name));
      break;
    case CollectionDialogKind::DeleteCollection:
      run_effects(view, delete_collection(view.state, dialog.collection_id));
      break;
  }
  // Reached for every kind and without looking at what the operation did, so a submit closes the
  // dialog in each case.
  view.collection_dialog.reset();
  focus_root(view);
  notify(view);
}

void close_collection_dialog(Lumora& view) {
  view.collection_dialog.reset();
  focus_root(view);
  notify(view);
}

// Takes away one layer a call: the dialog first, then the menus, then the opened item, and the
// selection only when no item is open. With the dialog and the colour menu both open, the first
// call closes just the dialog and the next one the menu.
void handle_dismiss(Lumora& view) {
  if (view.collection_dialog) {
    close_collection_dialog(view);
    return;
  }
  if (view.color_menu_open || view.collections_menu_open || view.recent_menu_open) {
    view.color_menu_open = view.collections_menu_open = view.recent_menu_open = false;
    notify(view);
    return;
  }
  if (!view.state.opened_item) {
    // Nothing is left to dismiss, so no effects run and the view is not notified.
    if (view.state.selection.empty()) return;
    close_menus(view);
    run_effects(view, clear_selection(view.state));
    return;
  }
  close_menus(view);
  run_effects(view, close_item(view.state));
}

void focus_search_input(Lumora& view) {
  if (!view.state.signed_in || view.state.opened_item || view.window == nullptr) return;
  view.search_input.focus(*view.window);
}

void handle_close_window(Lumora& view) {
  if (view.shell_window != nullptr) view.shell_window->close();
}

void open_sign_in_link(Lumora& view, std::string_view url) {
  // The check stands before the platform call, so a link that is_openable_url rejects never gets
  // there.
  if (view.platform == nullptr || !uikit::is_openable_url(url)) return;
  (void)view.platform->open_url(url);
}

}  // namespace lumora::app
