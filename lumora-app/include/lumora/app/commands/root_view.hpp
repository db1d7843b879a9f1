#pragma once

// Building the root view: its services from the context, the loop that applies its messages,
// the inputs' and the window's listeners; then its start (the token, the first state, the
// ledger, the drag-out folder's clean-up, the first effects, the release check).

#include <functional>
#include <memory>

#include "lumora/app/shell/app_context.hpp"
#include "lumora/app/shell/application.hpp"
#include "lumora/app/shell/executor.hpp"
#include "lumora/app/shell/lumora.hpp"
#include "lumora/core/settings/environment.hpp"
#include "uikit/platform.hpp"
#include "uikit/window.hpp"

namespace lumora::app {

// What a root view is drawn in and talks to; any may be null in tests that need none.
struct RootWiring {
  uikit::Window* window = nullptr;
  ShellWindow* shell_window = nullptr;
  Application* application = nullptr;
  uikit::Platform* platform = nullptr;
  // The executor, given the view's Send; the program's runs jobs on the network runtime.
  std::function<std::unique_ptr<ShellExecutor>(Send)> make_executor{};
};

// The view wired to its services and executor, with nothing started.
RootView make_root_view(AppContext context, RootWiring wiring);

// The start, in order: the token loaded and the first state made from it, the ledger, the
// drag-out folder's clean-up, the first effects, the release check.
void start_root_view(RootView& root);

// The program's: wired to the window and the application (jobs on the network runtime, each
// counted among the application's start-up jobs while it runs), then started. The window and
// the application must outlive the view.
RootView new_root_view(AppContext context, ShellWindow& window, Application& app);

// build_app_context, then new_root_view.
RootView create_root_view(ShellWindow& window, Application& app, const Environment& environment);

// Runs the frame's bookkeeping and what it asks for; the one caller of the root render calls it
// just before.
void prepare_root_frame(Lumora& view, uikit::Size viewport);

// Runs effects on the view's executor and notifies the window (effects not made by a message:
// a test's, the start's).
void run_on_view(Lumora& view, ShellEffects effects);

}  // namespace lumora::app
