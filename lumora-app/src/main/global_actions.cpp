#include "lumora/app/main/global_actions.hpp"

#include <utility>

#include "lumora/app/main/about_window.hpp"
#include "lumora/app/shell/actions.hpp"
#include "lumora/app/shell/msg.hpp"

namespace lumora::app {
namespace {

// The application-level listener of an action that concerns the main window: its message is
// sent to the root view; nothing when the window never opened or its view is gone.
template <typename A>
void send_to_main_window(Application& app, const MainWindowLookup& lookup, Msg msg) {
  app.app().on_action<A>([lookup, msg = std::move(msg)](const A&, uikit::App&) {
    const std::optional<MainWindowHandle>& handle = lookup();
    if (handle) handle->view(msg);
  });
}

template <typename A>
void send_context_command(Application& app, const MainWindowLookup& lookup,
                          ContextCommand command) {
  send_to_main_window<A>(app, lookup, msg::RunContextCommand{command});
}

}  // namespace

void register_actions_and_menus(Application& app, MainWindowLookup lookup) {
  app.bind_keys(build_key_bindings());
  // Quit leaves the saved bounds as they are; closing the window is what saves them.
  app.app().on_action<Quit>([&app](const Quit&, uikit::App&) { app.quit(); });
  app.app().on_action<About>([&app](const About&, uikit::App&) { open_about_window(app); });
  send_to_main_window<LogOut>(app, lookup, msg::LogOut{});
  send_to_main_window<ClearCache>(app, lookup, msg::ClearCache{});
  send_to_main_window<ChangeDownloadFolder>(app, lookup, msg::ChangeDownloadFolder{});
  send_context_command<CtxDownload>(app, lookup, ContextCommand::Download);
  send_context_command<CtxToggleFavorite>(app, lookup, ContextCommand::ToggleFavorite);
  send_context_command<CtxCopyImage>(app, lookup, ContextCommand::CopyImage);
  send_context_command<CtxCopyCredit>(app, lookup, ContextCommand::CopyCredit);
  send_context_command<CtxOpen>(app, lookup, ContextCommand::Open);
  send_context_command<CtxReveal>(app, lookup, ContextCommand::Reveal);
  send_context_command<CtxShare>(app, lookup, ContextCommand::Share);
  send_context_command<CtxOpenFullUrl>(app, lookup, ContextCommand::OpenFullUrl);
  send_context_command<CtxOpenPreviewUrl>(app, lookup, ContextCommand::OpenPreviewUrl);
  app.set_menus(build_app_menus());
}

}  // namespace lumora::app
