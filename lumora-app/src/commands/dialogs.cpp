// The collection dialog: create, rename, delete.

#include <string>
#include <utility>

#include "commands/common.hpp"
#include "commands/handlers.hpp"
#include "lumora/core/state/library.hpp"
#include "lumora/core/state/operations.hpp"

namespace lumora::app {

// The name field starts with the collection's title when it is renamed, empty otherwise, and
// takes the keyboard.
ShellEffects apply(Lumora& view, msg::OpenCollectionDialog m) {
  std::string text;
  if (m.kind == CollectionDialogKind::EditCollection) {
    // An unknown id leaves the text empty and the dialog still opens.
    if (const auto collection = find_collection(view.core.state, m.collection_id)) {
      text = collection->title;
    }
  }
  view.controls.collection_name_input.set_text(std::move(text));
  // The scroll handle lives in the view's controls and outlasts the dialog, so without this the
  // offset of the last one would carry over.
  view.controls.dialog_scroll_handle.set_offset(uikit::Point{0, 0});
  view.popups.collection_dialog =
      CollectionDialog{.kind = m.kind, .collection_id = m.collection_id};
  return just(step::Focus{FocusTarget::CollectionNameInput});
}

ShellEffects apply(Lumora& view, msg::SubmitCollectionDialog) {
  // A submit that arrives after the dialog has closed does nothing.
  if (!view.popups.collection_dialog) return {};
  const std::string name = view.controls.collection_name_input.text();
  // A copy, so the kind and id do not depend on what operate does to the popups.
  const CollectionDialog dialog = *view.popups.collection_dialog;
  AppState& state = view.core.state;
  ShellEffects fx;
  switch (dialog.kind) {
    case CollectionDialogKind::NewCollection:
      fx = operate(view, create_collection(state, name));
      break;
    case CollectionDialogKind::EditCollection:
      fx = operate(view, rename_collection(state, dialog.collection_id, name));
      break;
    case CollectionDialogKind::DeleteCollection:
      fx = operate(view, delete_collection(state, dialog.collection_id));
      break;
  }
  // Closes whatever the operation gave back. The focus step then comes after the operation's own
  // effects in fx.
  view.popups.collection_dialog.reset();
  fx.add(step::Focus{FocusTarget::Root});
  return fx;
}

// Leaves the collections alone. The typed name stays in the field until the next
// OpenCollectionDialog overwrites it.
ShellEffects apply(Lumora& view, msg::CloseCollectionDialog) {
  view.popups.collection_dialog.reset();
  return just(step::Focus{FocusTarget::Root});
}

}  // namespace lumora::app
