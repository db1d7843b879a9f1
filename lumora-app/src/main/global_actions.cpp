/*
 * Connects key bindings, menus, application-wide actions and SIGTERM to the main window. Actions
 * that concern the window become messages to its root view, looked up when the action fires, so
 * the listeners can be registered before the window exists. Quit and SIGTERM end in the same
 * function, which asks the view if it is alive and the application otherwise. The signal reaches
 * the UI thread as a byte in a pipe watched by a socket notifier.
 */
#include "lumora/app/main/global_actions.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <cstdio>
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
  // The listener keeps its own copies of the lookup and the message, and sends without moving the
  // message, so the action can fire again and again.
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

// The signal handler only writes a byte here; the UI thread reads it and quits.
int termination_pipe[2] = {-1, -1};

// Runs inside a signal handler, where only async-signal-safe calls such as write are allowed.
// errno is put back because the interrupted code may be about to read it. If the pipe is full the
// byte is dropped, which is harmless: the bytes already there wake the reader.
void note_termination(int) {
  const int saved = errno;
  const char byte = 1;
  (void)!::write(termination_pipe[1], &byte, 1);
  errno = saved;
}

std::function<void()>& on_termination() {
  static std::function<void()> quit;  // UI thread only
  return quit;
}

}  // namespace

// A second call only replaces the stored quit; the pipe, notifier and handler are set up once. The
// application is held by reference and must outlive them.
void quit_on_termination(Application& app, MainWindowLookup lookup) {
  on_termination() = [&app, lookup = std::move(lookup)] { quit_program(app, lookup); };
  if (termination_pipe[0] >= 0) return;
  if (::pipe2(termination_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::perror("a quit on SIGTERM cannot be arranged");
    return;
  }
  // Owned by the Qt application object, which must therefore exist before this call.
  auto* notifier =
      new QSocketNotifier(termination_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, [] {
    char bytes[16];
    // Empties the pipe, so several signals in a row lead to one quit. The pipe is non-blocking, or
    // the last read would hang the UI thread.
    while (::read(termination_pipe[0], bytes, sizeof bytes) > 0) {
    }
    if (on_termination()) on_termination()();
  });
  struct sigaction action {};
  // Installed last, when the pipe and its reader are ready for the first signal.
  action.sa_handler = note_termination;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
}

void quit_program(Application& app, const MainWindowLookup& lookup) {
  const std::optional<MainWindowHandle>& handle = lookup();
  // A view that is gone could not act on the message, so the application is then told to quit
  // directly.
  if (handle && handle->view.alive()) {
    handle->view(msg::Quit{});
  } else {
    app.quit();
  }
}

void register_actions_and_menus(Application& app, MainWindowLookup lookup) {
  app.bind_keys(build_key_bindings());
  // Quit leaves the saved bounds as they are; closing the window is what saves them.
  app.app().on_action<Quit>(
      [&app, lookup](const Quit&, uikit::App&) { quit_program(app, lookup); });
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
