#include "lumora/app/main/startup.hpp"

#include <sys/resource.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "lumora/api/net/http.hpp"
#include "lumora/app/assets/embedded_assets.hpp"
#include "lumora/app/main/main_window.hpp"
#include "lumora/app/shell/app_context.hpp"
#include "lumora/app/ui/sign_in.hpp"
#include "lumora/core/settings/app_dirs.hpp"
#include "lumora/core/updates/release_check.hpp"
#include "uikit/assets.hpp"
#include "uikit/fonts.hpp"
#include "uikit/image.hpp"

namespace lumora::app {
namespace {

// The blocking pool starts a thread for each job that waits; one heap of their own and the UI
// thread's keep what they freed from spreading over dozens.
constexpr int heap_arenas = 2;

// Start-up's passing work (replies read, files loaded, the first previews decoded) leaves freed
// heap that the C library keeps. Once the start-up jobs are over and a quiet while has passed,
// it goes back; the wait for them is bounded.
constexpr std::chrono::milliseconds settle_poll{250};
constexpr int settle_polls_at_most = 120;
constexpr std::chrono::seconds quiet_before_heap_release{1};

void release_heap_once_settled(Application& app, std::function<void()> release, int polls_left) {
  if (!app.startup_jobs().idle() && polls_left > 0) {
    app.executor().after(settle_poll, [&app, release = std::move(release), polls_left]() mutable {
      release_heap_once_settled(app, std::move(release), polls_left - 1);
    });
    return;
  }
  app.executor().after(quiet_before_heap_release, std::move(release));
}

// Each connection, file and pipe takes a descriptor. The usual soft limit of 1,024 is kept for
// old programs that wait with select(); nothing here does, and the hard limit is what the
// system grants.
void raise_descriptor_limit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
    std::fprintf(stderr, "failed to raise the limit of open files: %s\n", std::strerror(errno));
  }
}

}  // namespace

void load_embedded_fonts(Application& app, const FontLookup& lookup) {
  std::vector<std::span<const std::byte>> fonts;
  for (const std::string_view path : embedded_font_paths) {
    const std::optional<std::span<const std::byte>> bytes = lookup(path);
    if (bytes && !bytes->empty()) fonts.push_back(*bytes);
  }
  if (Result<void> added = app.add_fonts(fonts); !added) {
    std::fprintf(stderr, "failed to load fonts: %s\n", added.error().message.c_str());
  }
}

void load_embedded_fonts(Application& app) {
  load_embedded_fonts(app, [](std::string_view path) -> std::optional<std::span<const std::byte>> {
    const std::optional<EmbeddedAsset> entry = lookup_embedded_asset(path);
    if (!entry) return std::nullopt;
    return entry->bytes;
  });
}

// Once Qt is up and the token's read has answered, on a thread that waits for it: a signed-in
// start's first screen is the feed, whose requests need the transfer engine, and its thread
// loads libcurl, while this one loads the previews' JPEG reader; a signed-out start's is the
// sign-in form, whose background is decoded and scaled into the window's first size while the
// window opens, and the form's first paint only copies it. A signed-out start loads libcurl
// for its first request, later.
void prepare_the_first_screen(std::shared_future<std::optional<std::string>> token,
                              const uikit::AssetSource& assets, const Application& app,
                              const Environment& environment) {
  if (!token.valid()) {
    net::start_loading_transfer_library();
    return;
  }
  // Asked of Qt here, on its thread; the settings are read on the decoding one.
  const std::optional<uikit::Bounds> display = app.primary_display();
  const std::optional<double> ratio = app.primary_display_pixel_ratio();
  std::optional<std::filesystem::path> settings = settings_path(environment);
  try {
    std::thread([token = std::move(token), &assets, display, ratio,
                 settings = std::move(settings)] {
      if (token.get()) {
        net::start_loading_transfer_library();
        // The feed's previews come next, and the first of them would load the reader; without
        // a screen known to Qt there may be no Qt to load it with yet (see below).
        if (ratio) uikit::load_jpeg_reader();
        return;
      }
      // Without a screen known to Qt there may be no Qt to decode with yet (an application of
      // its own): the paint decodes the picture, as without this thread.
      if (!ratio) return;
      // The window opens with these options; without a known size the paint's box is not
      // known, and the whole picture is decoded for it.
      std::optional<uikit::BitmapBox> box;
      const std::optional<uikit::Size> window =
          uikit::first_viewport(first_main_window_options(settings, display));
      if (window) box = ui::sign_in_background_box(*window, *ratio);
      uikit::decode_bitmap_ahead(assets, ui::sign_in_background, box);
    }).detach();
  } catch (const std::system_error&) {
    // No thread: the first request starts the engine, and the paint decodes the background.
  }
}

void on_launch(Application& app, const Startup& startup) {
  app.init_widget_kit();
  load_embedded_fonts(app);
  if (startup.register_actions_and_menus) startup.register_actions_and_menus(app);
  open_main_window(app, startup.environment);
  if (const auto& handle = main_window_handle(); handle && startup.release_free_heap) {
    handle->window->on_first_paint([&app, release = startup.release_free_heap] {
      release_heap_once_settled(app, release, settle_polls_at_most);
    });
  }
  if (startup.after_main_window) startup.after_main_window(app);
  app.activate();
}

void app_main(const Startup& startup) {
  app_main(startup, [](Application& app, const Launch& launch) { app.run(launch); });
}

void app_main(const Startup& startup, const RunLoop& loop) {
  uikit::limit_heap_arenas(heap_arenas);
  raise_descriptor_limit();
  const std::string user_agent = app_user_agent();  // lives until the run loop has returned
  static const EmbeddedAssets assets;               // the application reads it to the end
  // While Qt starts, each on a thread of its own: the fonts' configuration and the keyring's
  // read, which nothing on the UI thread waits for.
  uikit::start_loading_font_configuration();
  std::shared_future<std::optional<std::string>> token = start_reading_token(startup.environment);
  const std::unique_ptr<Application> app = startup.make_application(assets);
  prepare_the_first_screen(std::move(token), assets, *app, startup.environment);
  std::optional<std::filesystem::path> image_folder;
  if (const auto cache = cache_dir(startup.environment)) image_folder = *cache / "images";
  app->set_http_client(startup.make_image_client(user_agent, std::move(image_folder)));
  loop(*app, [&startup](Application& launched) { on_launch(launched, startup); });
  uikit::stop_decoding_ahead();
}

}  // namespace lumora::app
