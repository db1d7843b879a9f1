// The menu's "Clear Cache" and "Change Download Folder".

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "commands/common.hpp"
#include "commands/handlers.hpp"
#include "lumora/app/shell/texts.hpp"
#include "shell/services.hpp"

namespace lumora::app {

// Every decoded image the view holds goes; the cache folder is emptied, and the toast is shown
// once that is true (the folder may refuse to go). Without a cache folder there is nothing to
// empty.
ShellEffects apply(Lumora& view, msg::ClearCache) {
  const std::set<std::string> released = std::exchange(view.frame.band_image_urls, {});
  view.frame.opened_item_image_urls.clear();
  view.frame.opened_item_own_urls.clear();
  ShellEffects fx;
  if (!released.empty()) {
    fx.add(step::ReleaseImages{std::vector<std::string>(released.begin(), released.end())});
  }
  if (view.services && view.services->image_cache_folder) {
    fx.add(step::ResetImageCache{});
  } else {
    fx.toast(std::string(cache_cleared_message));
  }
  return fx;
}

ShellEffects apply(Lumora&, msg::ImageCacheReset m) {
  if (!m.reset) return {};  // printed by the job
  return just_toast(std::string(cache_cleared_message));
}

ShellEffects apply(Lumora&, msg::ChangeDownloadFolder) { return just(step::PickDownloadFolder{}); }

ShellEffects apply(Lumora& view, msg::DownloadFolderPicked m) {
  view.core.settings.download_folder = std::move(m.folder);
  return just(save_settings_now(view));
}

}  // namespace lumora::app
