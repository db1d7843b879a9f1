#include "lumora/app/app/cache_commands.hpp"

#include <cstdio>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "lumora/app/app/root_operations.hpp"
#include "lumora/app/app/toasts.hpp"
#include "uikit/app.hpp"
#include "uikit/image.hpp"

namespace lumora::app {
namespace {

void release_in(uikit::Window& window, const uikit::ImageSource& source) {
  if (uikit::ImageCache* cache = uikit::image_cache(window)) cache->remove(source);
}

}  // namespace

void release_cached_image(Lumora& view, std::string_view url) {
  if (view.window == nullptr) return;
  const uikit::ImageSource source = uikit::image_source(url);
  uikit::App* app = view.window->app();
  if (app == nullptr) {
    release_in(*view.window, source);
    return;
  }
  for (uikit::Window* window : app->windows()) release_in(*window, source);
}

net::Task<Result<void>> reset_image_cache_task(http::CacheFolder folder) {
  auto reset = [folder = std::move(folder)]() -> Result<void> {
    std::error_code error;
    std::filesystem::remove_all(*folder, error);
    if (error && error != std::errc::no_such_file_or_directory)
      return fail(Error{"removing " + folder->string() + ": " + error.message()});
    std::filesystem::create_directories(*folder, error);
    if (error) return fail(Error{"creating " + folder->string() + ": " + error.message()});
    return {};
  };
  co_return co_await net::run_blocking(std::move(reset));
}

void clear_cache(Lumora& view) { clear_cache(view, http::image_cache_folder()); }

void clear_cache(Lumora& view, http::CacheFolder folder) {
  const std::set<std::string> released = std::exchange(view.band_image_urls, {});
  for (const std::string& url : released) release_cached_image(view, url);
  view.opened_item_image_urls.clear();
  view.opened_item_own_urls.clear();
  if (folder) {
    // Said only once it is true: the folder may refuse to go.
    view.hand_back.spawn(
        reset_image_cache_task(std::move(folder)), [](Lumora& later, Result<Result<void>> outcome) {
          if (outcome.has_value() && outcome->has_value()) {
            show_toast(later, std::string(cache_cleared_message));
            return;
          }
          const Error& error = outcome.has_value() ? outcome->error() : outcome.error();
          std::fprintf(stderr, "failed to clear the image cache: %s\n", error.message.c_str());
        });
  } else {
    show_toast(view, std::string(cache_cleared_message));
  }
  notify(view);
}

void pick_download_folder(Lumora& view) {
  if (view.platform == nullptr) return;
  view.platform->pick_folders(
      view.window, uikit::FolderPickOptions{.confirm_label = std::string(pick_folder_label)},
      [root = view.hand_back.view()](std::vector<std::filesystem::path> picked) {
        if (picked.empty()) return;
        root.update(
            [&](Lumora& later) { apply_download_folder(later, std::move(picked.front())); });
      });
}

void apply_download_folder(Lumora& view, std::filesystem::path folder) {
  view.settings.download_folder = std::move(folder);
  persist_settings(view);
}

}  // namespace lumora::app
