#pragma once

// The actions wired to the application: key bindings, the application-level listeners and the
// menus kept by the platform. The listeners that concern the main window send it a message.

#include <functional>
#include <optional>

#include "lumora/app/main/main_window.hpp"
#include "lumora/app/shell/application.hpp"

namespace lumora::app {

// Where the listeners find the main window; the program's is main_window_handle.
using MainWindowLookup = std::function<const std::optional<MainWindowHandle>&()>;

// Every road out but the main window's own close: the main window's view ends the run as
// closing it does, without saving its bounds; with no main window the application quits.
void quit_program(Application& app, const MainWindowLookup& lookup = main_window_handle);

// SIGTERM (the session ending) quits as quit_program does. UI thread, with the Qt application
// made; a later call replaces the application and lookup.
void quit_on_termination(Application& app, MainWindowLookup lookup = main_window_handle);

// Once, before the main window opens: the bindings, the fourteen listeners (Quit, About, then
// the twelve that become messages for the root view), the menus "Lumora", "Edit" and "Window".
void register_actions_and_menus(Application& app, MainWindowLookup lookup = main_window_handle);

}  // namespace lumora::app
