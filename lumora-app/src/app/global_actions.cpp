/*
 * Connects menu entries, key bindings and the root element to the operations on the root view. The
 * application-level listeners either act on the application alone or find the main window through
 * the lookup when their action fires, while the listeners on the root element update the view
 * through its handle. A context menu hands its photo over through the view: it is stored before
 * the popup opens, and the handler of the chosen entry reads it back, doing nothing when none is
 * stored.
 */
#include "lumora/app/app/global_actions.hpp"

#include <string>
#include <utility>

#include "lumora/app/app/about_window.hpp"
#include "lumora/app/app/cache_commands.hpp"
#include "lumora/app/app/download_commands.hpp"
#include "lumora/app/app/effects_executor.hpp"
#include "lumora/app/app/file_commands.hpp"
#include "lumora/app/app/root_operations.hpp"
#include "lumora/core/state/library.hpp"

namespace lumora::app {
namespace {

using uikit::MenuItem;

// The application-level listener of a context action: forwarded to the root view's handler.
template <typename A>
void forward_ctx_action(Application& app, const MainWindowLookup& lookup) {
  // The listener outlives this call, so it keeps its own copy of `lookup`, while `app` is held by
  // reference and must outlive the registration. The inner lambda only borrows `action`, so it has
  // to run before the listener returns.
  app.app().on_action<A>([&app, lookup](const A& action, uikit::App&) {
    forward_action_to_main_window(lookup, app, [&action](Lumora& view, Application& target) {
      // The static type of `action` picks the overload, so a new context action needs its own
      // handle_ctx_action as well as a registration.
      handle_ctx_action(view, target, action);
    });
  });
}

// For actions that carry nothing the operation needs: the action value is dropped and `op` gets
// the view and the application. `op` is copied into the listener, so it must not capture
// references to the caller's locals.
template <typename A, typename F>
void forward_root_action(Application& app, const MainWindowLookup& lookup, F op) {
  app.app().on_action<A>([&app, lookup, op](const A&, uikit::App&) {
    forward_action_to_main_window(lookup, app, op);
  });
}

// Every context command works on a copy: the menu's photo stays for the next command.
std::optional<Item> context_item(const Lumora& view) { return view.context_menu_item; }

// Shared by the first menu of the menu bar and by the app popup, so an entry added here appears in
// both. Its action also needs a listener, such as those in register_actions_and_menus.
std::vector<MenuItem> lumora_menu_items() {
  return {MenuItem::entry("About Lumora", About{}),
          MenuItem::separator(),
          MenuItem::entry("Log Out", LogOut{}),
          MenuItem::entry("Clear Cache", ClearCache{}),
          MenuItem::entry("Change Download Folder", ChangeDownloadFolder{}),
          MenuItem::separator(),
          MenuItem::entry("Quit", Quit{})};
}

}  // namespace

void register_actions_and_menus(Application& app, MainWindowLookup lookup) {
  app.bind_keys(build_key_bindings());
  // Quit leaves the saved bounds as they are; closing the window is what saves them.
  app.app().on_action<Quit>([&app](const Quit&, uikit::App&) { app.quit(); });
  // Like Quit, this works on the application alone and skips `lookup`, so it does not depend on a
  // main window being there.
  app.app().on_action<About>([&app](const About&, uikit::App&) { open_about_window(app); });
  forward_root_action<LogOut>(app, lookup, [](Lumora& view, Application&) { log_out(view); });
  forward_root_action<ClearCache>(app, lookup,
                                  [](Lumora& view, Application&) { clear_cache(view); });
  forward_root_action<ChangeDownloadFolder>(
      app, lookup, [](Lumora& view, Application&) { pick_download_folder(view); });
  forward_ctx_action<CtxDownload>(app, lookup);
  forward_ctx_action<CtxToggleFavorite>(app, lookup);
  forward_ctx_action<CtxCopyImage>(app, lookup);
  forward_ctx_action<CtxCopyCredit>(app, lookup);
  forward_ctx_action<CtxOpen>(app, lookup);
  forward_ctx_action<CtxReveal>(app, lookup);
  forward_ctx_action<CtxShare>(app, lookup);
  forward_ctx_action<CtxOpenFullUrl>(app, lookup);
  forward_ctx_action<CtxOpenPreviewUrl>(app, lookup);
  app.set_menus(build_app_menus());
}

std::vector<uikit::Menu> build_app_menus() {
  return {
      uikit::Menu{.name = "Lumora", .items = lumora_menu_items()},
      uikit::Menu{
          .name = "Edit",
          .items = {MenuItem::entry("Undo", edit::Undo{}), MenuItem::entry("Redo", edit::Redo{}),
                    MenuItem::separator(), MenuItem::entry("Cut", edit::Cut{}),
                    MenuItem::entry("Copy", edit::Copy{}), MenuItem::entry("Paste", edit::Paste{}),
                    MenuItem::entry("Select All", edit::SelectAll{})}},
      uikit::Menu{.name = "Window", .items = {}}};
}

std::vector<MenuItem> app_menu_items() { return lumora_menu_items(); }

// `favorite` changes only the wording. Both texts carry the same CtxToggleFavorite, so a label
// that has gone stale cannot decide what the command does.
std::vector<MenuItem> item_context_menu_items(bool favorite) {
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

void show_app_menu(float x, float y, uikit::Window& window, Application& app,
                   const uikit::MenuStyle& style) {
  app.platform().show_popup_menu(window, uikit::Point{x, y}, app_menu_items(), style);
}

void show_item_context_menu(Lumora& view, Item photo, float x, float y, Application& app,
                            const uikit::MenuStyle& style) {
  // Must come before the next line, which moves `photo` and its contents away.
  const bool favorite = is_favorite(view.state, photo.id);
  // Stored before the popup is shown, because the entries carry no photo themselves and their
  // handlers look here.
  view.context_menu_item = std::move(photo);
  view.share_anchor = uikit::Point{x, y};
  // Without a window no popup opens, but the photo and the anchor are already replaced, so a
  // context action arriving by another route works on this photo.
  if (view.window == nullptr) return;
  app.platform().show_popup_menu(*view.window, view.share_anchor, item_context_menu_items(favorite),
                                 style);
}

void handle_ctx_action(Lumora& view, Application&, const CtxDownload&) {
  if (auto item = context_item(view)) start_download(view, std::move(*item));
}

void handle_ctx_action(Lumora& view, Application&, const CtxToggleFavorite&) {
  const std::optional<Item> item = context_item(view);
  if (!item) return;
  // Asked again: the state may have changed since the menu showed its text.
  const bool favorite = is_favorite(view.state, item->id);
  // Both dropdowns close before the effects run, and only when there is a photo to act on.
  view.color_menu_open = false;
  view.bulk_collections_menu_open = false;
  // Only the chosen call is evaluated, so one command makes one change. For a photo that is a
  // favorite now, remove_favorite runs and its result goes to run_effects.
  run_effects(
      view, favorite ? remove_favorite(view.state, item->id) : add_favorite(view.state, item->id));
}

void handle_ctx_action(Lumora& view, Application&, const CtxCopyImage&) {
  if (auto item = context_item(view)) copy_image_to_clipboard(view, std::move(*item));
}

void handle_ctx_action(Lumora& view, Application& app, const CtxCopyCredit&) {
  if (const auto item = context_item(view)) copy_credit_to_clipboard(view, *item, app.platform());
}

void handle_ctx_action(Lumora& view, Application&, const CtxOpen&) {
  if (auto item = context_item(view)) open_downloaded_item(view, std::move(*item));
}

void handle_ctx_action(Lumora& view, Application&, const CtxReveal&) {
  if (auto item = context_item(view)) reveal_downloaded_item(view, std::move(*item));
}

void handle_ctx_action(Lumora& view, Application&, const CtxShare&) {
  if (auto item = context_item(view)) {
    // The anchor is the point where the context menu was asked for, kept in the view because the
    // action brings no position.
    share_downloaded_item(view, std::move(*item), view.share_anchor);
  }
}

void handle_ctx_action(Lumora& view, Application& app, const CtxOpenFullUrl&) {
  // The address is the one held by the stored photo, as it was when the menu was asked for.
  if (const auto item = context_item(view)) open_web_link(app.platform(), item->full_url);
}

void handle_ctx_action(Lumora& view, Application& app, const CtxOpenPreviewUrl&) {
  if (const auto item = context_item(view)) open_web_link(app.platform(), item->preview_url);
}

// Adds the window's own actions to `root` and returns the same element for chaining. Each listener
// copies the handle and reaches the view through update, rather than keeping a reference to the
// view itself.
uikit::Div& on_root_actions(uikit::Div& root, RootHandle view, Application& app) {
  return root
      .on_action<CloseWindow>([view, &app](const CloseWindow&, uikit::EventCx&) {
        view.update([&](Lumora& target) { handle_close_window(target, app); });
      })
      .on_action<FocusSearch>([view](const FocusSearch&, uikit::EventCx&) {
        view.update([](Lumora& target) { focus_search_input(target); });
      })
      .on_action<Dismiss>([view](const Dismiss&, uikit::EventCx&) {
        view.update([](Lumora& target) { handle_dismiss(target); });
      })
      .on_action<uikit::input::Escape>([view](const uikit::input::Escape&, uikit::EventCx&) {
        // The kit's inputs have an Escape action of their own type, so it is bound separately to
        // give the same result as Dismiss.
        view.update([](Lumora& target) { handle_dismiss(target); });
      })
      .on_action<Minimize>([view](const Minimize&, uikit::EventCx&) {
        view.update([](Lumora& target) {
          // The view can exist without a shell window, and then the action is ignored.
          if (target.shell_window != nullptr) target.shell_window->minimize();
        });
      });
}

}  // namespace lumora::app
