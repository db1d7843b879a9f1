#pragma once

// The program's commands as actions of the kit, all named "lumora::<Name>", the keys bound to
// them and the menus that list them. A listener turns each into a message for the root view:
// the application's (main/global_actions.hpp) or the root element's (ui/root_render.hpp).

#include <vector>

#include "uikit/actions.hpp"
#include "uikit/keystroke.hpp"
#include "uikit/menu.hpp"

namespace lumora::app {

UIKIT_ACTION(lumora, About)
UIKIT_ACTION(lumora, Quit)
UIKIT_ACTION(lumora, LogOut)
UIKIT_ACTION(lumora, ClearCache)
UIKIT_ACTION(lumora, ChangeDownloadFolder)
UIKIT_ACTION(lumora, FocusSearch)
UIKIT_ACTION(lumora, Minimize)
UIKIT_ACTION(lumora, CloseWindow)
UIKIT_ACTION(lumora, Dismiss)
UIKIT_ACTION(lumora, CtxDownload)
UIKIT_ACTION(lumora, CtxToggleFavorite)
UIKIT_ACTION(lumora, CtxCopyImage)
UIKIT_ACTION(lumora, CtxCopyCredit)
UIKIT_ACTION(lumora, CtxOpen)
UIKIT_ACTION(lumora, CtxReveal)
UIKIT_ACTION(lumora, CtxOpenFullUrl)
UIKIT_ACTION(lumora, CtxOpenPreviewUrl)
UIKIT_ACTION(lumora, CtxShare)

// The edit commands of the "Edit" menu; the focused text input's line edit does the editing.
namespace edit {
UIKIT_ACTION(input, Undo)
UIKIT_ACTION(input, Redo)
UIKIT_ACTION(input, Cut)
UIKIT_ACTION(input, Copy)
UIKIT_ACTION(input, Paste)
UIKIT_ACTION(input, SelectAll)
}  // namespace edit

// The seven bindings, none tied to a key context: "cmd-f" and "ctrl-f" FocusSearch, "cmd-q"
// and "ctrl-q" Quit, "cmd-w" CloseWindow, "cmd-m" Minimize, "escape" Dismiss. "cmd" is the
// Super key on Linux.
std::vector<uikit::KeyBinding> build_key_bindings();

// The menus kept by the platform: "Lumora", "Edit" and "Window".
std::vector<uikit::Menu> build_app_menus();
// The top bar's menu: the "Lumora" menu's entries.
std::vector<uikit::MenuItem> app_menu_items();
// Starts with a separator; the favourite entry reads "Remove from favorites" for a favourite.
std::vector<uikit::MenuItem> item_context_menu_items(bool favorite);

}  // namespace lumora::app
