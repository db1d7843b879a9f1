/*
 * Fills in the start-up hooks with the Qt application, a caching HTTP client for images, and the
 * menus, actions and quit on SIGTERM.
 */
#include "lumora/app/main/global_actions.hpp"
#include "lumora/app/http/caching_http_client.hpp"
#include "lumora/app/main/qt_application.hpp"
#include "lumora/app/main/startup.hpp"

namespace lumora::app {

Startup program_startup(int& argc, char** argv) {
  Startup startup;
  // argc is captured by reference because QApplication keeps a reference to it, so it must outlive
  // the application.
  startup.make_application = [&argc, argv](const uikit::AssetSource& assets) {
    return make_qt_application(argc, argv, assets);
  };
  startup.make_image_client = [](std::string user_agent,
                                 std::optional<std::filesystem::path> folder) {
    return std::make_shared<http::CachingHttpClient>(
        http::new_http_client(std::move(user_agent), std::move(folder)));
  };
  startup.register_actions_and_menus = [](Application& app) {
    register_actions_and_menus(app);
    quit_on_termination(app);
  };
  return startup;
}

}  // namespace lumora::app
