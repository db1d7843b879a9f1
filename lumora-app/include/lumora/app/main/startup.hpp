#pragma once

// The program's start-up: the UI application with the embedded assets, the image client on
// the cache folder, then, once the platform is ready, the widget kit, the fonts, the actions
// and menus, the main window and activation.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lumora/app/shell/application.hpp"
#include "lumora/core/settings/environment.hpp"
#include "uikit/assets.hpp"
#include "uikit/heap.hpp"
#include "uikit/http.hpp"

namespace lumora::app {

inline constexpr std::string_view embedded_font_paths[] = {
    "fonts/Lato-Regular.ttf", "fonts/Lato-Bold.ttf", "fonts/Lato-Black.ttf"};

// What the start-up is built from; the program passes the real ones, tests their own.
struct Startup {
  Environment environment = system_environment();
  std::function<std::unique_ptr<Application>(const uikit::AssetSource& assets)> make_application;
  // The image client; with a folder it also starts the cache's trim (new_http_client).
  std::function<std::shared_ptr<uikit::HttpClient>(std::string user_agent,
                                                   std::optional<std::filesystem::path> folder)>
      make_image_client;
  std::function<void(Application&)> register_actions_and_menus;
  // Runs after the main window has opened, before activation (the screenshot hangs here).
  std::function<void(Application&)> after_main_window;
  // Gives the heap that start-up freed back to the system, once it has settled.
  std::function<void()> release_free_heap = uikit::release_free_heap;
};

// Runs the application once it is made and has its image client: calls `launch` once the
// platform is ready and returns when the application is done. The program's is the
// application's own event loop (Application::run); a scenario test drives the launched
// program itself and returns when its steps are over.
using Launch = std::function<void(Application&)>;
using RunLoop = std::function<void(Application& app, const Launch& launch)>;

// Runs the start-up (which first raises the soft limit of open files to the hard one) and the
// application on its own event loop; returns when it has quit.
void app_main(const Startup& startup);
// The same on `loop`; the application is destroyed once the loop has returned.
void app_main(const Startup& startup, const RunLoop& loop);

void on_launch(Application& app, const Startup& startup);

// Looks the three fonts up in the table and hands the ones found to the application in one
// call; a missing one is skipped silently, a rejected call printed.
using FontLookup = std::function<std::optional<std::span<const std::byte>>(std::string_view)>;
void load_embedded_fonts(Application& app, const FontLookup& lookup);
void load_embedded_fonts(Application& app);  // from the embedded table

// The real application and image client for the process's arguments (see main.cpp).
Startup program_startup(int& argc, char** argv);

}  // namespace lumora::app
