// The program's entry: `lumora`, or `lumora --screenshot FILE` to save a picture of the main
// window once start-up has settled, then quit. With LUMORA_QUIT_AT_FIRST_FRAME set (the
// start-up benchmark) it writes "first frame" on standard output once the main window has
// painted its first frame, then quits; with LUMORA_QUIT_AT_REST set it writes its resident
// memory once start-up has settled and a quiet while has passed, then quits. With
// LUMORA_QUIT_WHEN_USABLE set it writes "first frame" after the first paint and then
// "usable: sign-in" or "usable: photos" after the first paint that drew the sign-in form, or
// photos with every picture in view, then quits.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

#include "lumora/app/main/main_window.hpp"
#include "lumora/app/main/screenshot.hpp"
#include "lumora/app/main/startup.hpp"

int main(int argc, char** argv) {
  lumora::app::Startup startup = lumora::app::program_startup(argc, argv);
  std::optional<std::filesystem::path> screenshot;
  if (argc == 3 && std::strcmp(argv[1], "--screenshot") == 0 && argv[2][0] != '\0') {
    screenshot = argv[2];
  } else if (argc != 1) {
    std::fprintf(stderr, "usage: lumora [--screenshot FILE]\n");
    return 2;
  }
  if (screenshot) {
    startup.after_main_window = [file = *screenshot](lumora::app::Application& app) {
      lumora::app::screenshot_when_settled(app, file);
    };
  } else if (const char* rest = std::getenv("LUMORA_QUIT_AT_REST"); rest && *rest) {
    startup.after_main_window = [](lumora::app::Application& app) {
      lumora::app::report_at_rest(app);
    };
  } else if (const char* usable = std::getenv("LUMORA_QUIT_WHEN_USABLE"); usable && *usable) {
    startup.after_main_window = [](lumora::app::Application& app) {
      const auto& handle = lumora::app::main_window_handle();
      if (!handle) return app.quit();
      handle->window->on_each_paint(
          [&app, &window = handle->window->window(), first = true]() mutable {
            if (std::exchange(first, false)) {
              std::fputs("first frame\n", stdout);
              std::fflush(stdout);
            }
            const std::optional<std::string_view> drawn = lumora::app::usable_screen_drawn(window);
            if (!drawn) return false;
            std::fprintf(stdout, "usable: %.*s\n", static_cast<int>(drawn->size()), drawn->data());
            std::fflush(stdout);
            app.quit();
            return true;
          });
    };
  } else if (const char* quit = std::getenv("LUMORA_QUIT_AT_FIRST_FRAME"); quit && *quit) {
    startup.after_main_window = [](lumora::app::Application& app) {
      const auto& handle = lumora::app::main_window_handle();
      if (!handle) return app.quit();
      handle->window->on_first_paint([&app] {
        std::fputs("first frame\n", stdout);
        std::fflush(stdout);
        app.quit();
      });
    };
  }
  lumora::app::app_main(startup);
  // Every road out has waited (bounded) for what was pending and written the rest; jobs still
  // running on the network runtime are abandoned: no static destructor may race them.
  std::fflush(nullptr);
  std::_Exit(0);
}
