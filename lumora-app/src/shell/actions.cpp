/*
 * Builds the tables that tie keys and menu entries to actions: the key bindings, the application's
 * menus and a photo's context menu. Each function returns a fresh list and keeps no state, and
 * what an action does is decided where it is handled.
 */
#include "lumora/app/shell/actions.hpp"

namespace lumora::app {

std::vector<uikit::KeyBinding> build_key_bindings() {
  // Search and quit are bound under both cmd and ctrl, while closing and minimizing the window are
  // bound under cmd alone.
  std::vector<uikit::KeyBinding> bindings;
  bindings.emplace_back("cmd-f", FocusSearch{});
  bindings.emplace_back("ctrl-f", FocusSearch{});
  bindings.emplace_back("cmd-q", Quit{});
  bindings.emplace_back("ctrl-q", Quit{});
  bindings.emplace_back("cmd-w", CloseWindow{});
  bindings.emplace_back("cmd-m", Minimize{});
  bindings.emplace_back("escape", Dismiss{});
  return bindings;
}

// A function of its own because the list is used twice: as the first of the application's menus
// and as the popup that the executor shows for MenuKind::App.
std::vector<uikit::MenuItem> app_menu_items() {
  using uikit::MenuItem;
  return {MenuItem::entry("About Lumora", About{}),
          MenuItem::separator(),
          MenuItem::entry("Log Out", LogOut{}),
          MenuItem::entry("Clear Cache", ClearCache{}),
          MenuItem::entry("Change Download Folder", ChangeDownloadFolder{}),
          MenuItem::separator(),
          MenuItem::entry("Quit", Quit{})};
}

std::vector<uikit::Menu> build_app_menus() {
  using uikit::MenuItem;
  return {
      uikit::Menu{.name = "Lumora", .items = app_menu_items()},
      uikit::Menu{
          .name = "Edit",
          .items = {MenuItem::entry("Undo", edit::Undo{}), MenuItem::entry("Redo", edit::Redo{}),
                    MenuItem::separator(), MenuItem::entry("Cut", edit::Cut{}),
                    MenuItem::entry("Copy", edit::Copy{}), MenuItem::entry("Paste", edit::Paste{}),
                    MenuItem::entry("Select All", edit::SelectAll{})}},
      uikit::Menu{.name = "Window", .items = {}}};
}

std::vector<uikit::MenuItem> item_context_menu_items(bool favorite) {
  using uikit::MenuItem;
  return {
      MenuItem::separator(),
      MenuItem::entry("Download", CtxDownload{}),
      MenuItem::entry(favorite ? "Remove from favorites" : "Add to Favorites", CtxToggleFavorite{}),
      MenuItem::entry("Copy Image", CtxCopyImage{}),
      MenuItem::entry("Copy Credit", CtxCopyCredit{}),
      MenuItem::separator(),
      MenuItem::entry("Open in Default App", CtxOpen{}),
      MenuItem::entry("Show in File Manager", CtxReveal{}),
      MenuItem::separator(),
      MenuItem::entry("Open Full URL", CtxOpenFullUrl{}),
      MenuItem::entry("Open Preview URL", CtxOpenPreviewUrl{})};
}

}  // namespace lumora::app
