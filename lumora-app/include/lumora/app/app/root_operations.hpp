#pragma once

// FIXME: the root-view operations the root render, the sign-in screen and the collection
// dialogs call, in their least form, until the operations of the shell replace this header
// and src/app/root_operations.cpp.

#include <cstdint>
#include <string_view>

#include "lumora/app/app/lumora.hpp"

namespace lumora::app {

// Sets the name field (the collection's title when editing one that exists, else empty),
// focuses it and opens the dialog.
void open_collection_dialog(Lumora& view, CollectionDialogKind kind, std::uint64_t collection_id);
// Closes the dialog and gives the focus back to the root element; the name keeps its text.
void close_collection_dialog(Lumora& view);
// Escape: the dialog, then the menus, then the selection or the open photo.
void handle_dismiss(Lumora& view);
// Only in the signed-in layout with no photo open.
void focus_search_input(Lumora& view);
// As the window's close button: the bounds are saved and the program quits.
void handle_close_window(Lumora& view);
// The browser, for the sign-in screen's fixed links; refused links are not opened.
void open_sign_in_link(Lumora& view, std::string_view url);
// Clears every dropdown flag.
void close_menus(Lumora& view);

}  // namespace lumora::app
