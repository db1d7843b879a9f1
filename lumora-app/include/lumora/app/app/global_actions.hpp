#pragma once

// The actions wired to the application: key bindings, the application-level listeners, the
// menus kept by the platform, the two popup menus the user clicks (the top bar's app menu and
// a photo's context menu), the root element's own listeners, and the context-menu commands.

#include <functional>
#include <optional>
#include <vector>

#include "lumora/api/client/records.hpp"
#include "lumora/app/app/actions.hpp"
#include "lumora/app/app/application.hpp"
#include "lumora/app/app/lumora.hpp"
#include "lumora/app/app/main_window.hpp"
#include "uikit/element.hpp"
#include "uikit/menu.hpp"

namespace lumora::app {

// Where the listeners find the main window; the program's is main_window_handle.
using MainWindowLookup = std::function<const std::optional<MainWindowHandle>&()>;

// Once, before the main window opens: the bindings, the fourteen listeners (Quit, About, then
// the twelve forwarded to the root view), the menus "Lumora", "Edit" and "Window".
void register_actions_and_menus(Application& app, MainWindowLookup lookup = main_window_handle);

std::vector<uikit::Menu> build_app_menus();
std::vector<uikit::MenuItem> app_menu_items();
// Starts with a separator; the favourite entry reads "Remove from favorites" for a favourite.
std::vector<uikit::MenuItem> item_context_menu_items(bool favorite);

// Both menus are drawn in `style`, the look of the view that opens them.
void show_app_menu(float x, float y, uikit::Window& window, Application& app,
                   const uikit::MenuStyle& style);
// Keeps the photo as the context-menu item and the point as the share anchor, then opens the
// menu there in the view's window.
void show_item_context_menu(Lumora& view, Item photo, float x, float y, Application& app,
                            const uikit::MenuStyle& style);

// Runs op(Lumora&, Application&) on the main window's root view; nothing when the window
// never opened or its view is gone.
template <typename F>
void forward_action_to_main_window(const MainWindowLookup& lookup, Application& app, F op) {
  const std::optional<MainWindowHandle>& handle = lookup();
  if (!handle) return;
  handle->view.update([&](Lumora& view) { op(view, app); });
}

// The context-menu commands: each works on a copy of the context-menu item and does nothing
// without one. The favourite toggle decides by the state at the moment it runs.
void handle_ctx_action(Lumora& view, Application& app, const CtxDownload&);
void handle_ctx_action(Lumora& view, Application& app, const CtxToggleFavorite&);
void handle_ctx_action(Lumora& view, Application& app, const CtxCopyImage&);
void handle_ctx_action(Lumora& view, Application& app, const CtxCopyCredit&);
void handle_ctx_action(Lumora& view, Application& app, const CtxOpen&);
void handle_ctx_action(Lumora& view, Application& app, const CtxReveal&);
void handle_ctx_action(Lumora& view, Application& app, const CtxShare&);
void handle_ctx_action(Lumora& view, Application& app, const CtxOpenFullUrl&);
void handle_ctx_action(Lumora& view, Application& app, const CtxOpenPreviewUrl&);

// The root element's listeners: CloseWindow, FocusSearch, Dismiss (and the text input's
// Escape), Minimize. They sit on the root, so they do nothing while another window has the
// focus.
uikit::Div& on_root_actions(uikit::Div& root, RootHandle view, Application& app);

}  // namespace lumora::app
