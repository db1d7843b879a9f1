#include "lumora/app/ui/item/item_view.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lumora/app/app/cache_commands.hpp"
#include "lumora/app/app/palette_hand_back.hpp"
#include "lumora/app/http/image_cache.hpp"
#include "lumora/app/imaging/preview_palette.hpp"
#include "lumora/app/ui/item/item_action_bar.hpp"
#include "lumora/app/ui/item/item_details.hpp"
#include "lumora/app/ui/item/item_image.hpp"
#include "lumora/app/ui/item/item_tag_strip.hpp"
#include "lumora/app/ui/theme.hpp"
#include "lumora/core/records/item_helpers.hpp"

namespace lumora::ui {
namespace {

const std::string* author_photo_url(const Item& item) {
  if (!item.author || !item.author->photo_url) return nullptr;
  return &*item.author->photo_url;
}

// Every render asks this, so it compares in place rather than building the new list.
bool same_image_urls(const std::vector<std::string>& kept, const Item& item) {
  const std::string* author = author_photo_url(item);
  if (kept.size() != (author ? 3u : 2u)) return false;
  return kept[0] == item.full_url && kept[1] == item.preview_url && (!author || kept[2] == *author);
}

}  // namespace

void track_opened_item_images(app::Lumora& view, const Item& item) {
  if (same_image_urls(view.opened_item_image_urls, item)) return;
  std::vector<std::string> urls{item.full_url, item.preview_url};
  if (const std::string* author = author_photo_url(item)) urls.push_back(*author);
  const auto shown_now = [&urls](const std::string& url) {
    return std::find(urls.begin(), urls.end(), url) != urls.end();
  };
  // Only what this view added to the band is its to release: the grid's previews stay for
  // the cards it draws again on the way back.
  std::vector<std::string> own;
  for (std::string& url : std::exchange(view.opened_item_own_urls, {})) {
    if (shown_now(url)) {
      own.push_back(std::move(url));
      continue;
    }
    view.band_image_urls.erase(url);
    app::release_cached_image(view, url);
  }
  for (const std::string& url : urls) {
    if (view.band_image_urls.insert(url).second) own.push_back(url);
  }
  view.opened_item_own_urls = std::move(own);
  view.opened_item_image_urls = std::move(urls);
}

void request_opened_item_palette(app::Lumora& view, const Item& item) {
  app::OpenedItemPalette& palette = view.opened_item_palette;
  if (palette.owner == item.id) return;
  palette.owner = item.id;
  palette.colors.clear();
  // Named values moved in: GCC 12 destroys a temporary coroutine argument twice.
  std::string preview_url = item.preview_url;
  net::HttpClient client = view.download_client;
  app::http::CacheFolder folder = app::http::image_cache_folder();
  app::await_preview_palette(net::network_runtime().spawn(app::imaging::fetch_preview_task(
                                 std::move(preview_url), std::move(client), std::move(folder))),
                             view.hand_back, item.id);
}

uikit::Element& render_item_view(uikit::Cx& cx, app::Lumora& view, app::Application& app) {
  if (!view.state.opened_item) return cx.empty();
  // Every listener keeps this copy, so a click acts on the photo that was drawn.
  const auto item = std::make_shared<const Item>(*view.state.opened_item);
  track_opened_item_images(view, *item);
  request_opened_item_palette(view, *item);

  const ThemePalette& palette = palette_for_theme(view.settings.theme);
  const app::RootHandle root = view.hand_back.view();
  uikit::Div& action_bar = build_item_action_bar(cx, view, item, palette, app);
  uikit::Div* tag_strip =
      build_item_tag_strip(cx, item_tags(*item), view.opened_item_palette, palette, root, app);
  uikit::Div& image_area = build_item_image_area(
      cx, item, palette, tag_strip ? TagStrip::Shown : TagStrip::Hidden, root, app);
  uikit::Div& details_bar = build_item_details_bar(cx, item, view.state, palette, root, app);
  return cx.div()
      .id("item-show")
      .size_full()
      .relative()
      .bg(palette.window_background)
      .child(image_area)
      .child(tag_strip)
      .child(details_bar)
      .child(action_bar);
}

}  // namespace lumora::ui
