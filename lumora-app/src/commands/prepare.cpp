// The frame's bookkeeping, before each render: the decoded images the band and the item view
// hold, the paging check, the opened photo's palette, the cards' drag payloads. The render
// then only reads the view.

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/common.hpp"
#include "commands/handlers.hpp"
#include "lumora/app/commands/update.hpp"
#include "lumora/app/shell/grid_geometry.hpp"
#include "lumora/core/state/operations.hpp"

namespace lumora::app {
namespace {

// The URLs of this frame's band, viewing the listed items' texts (they do not change during
// the frame), sorted and each once.
using BandUrls = std::vector<std::string_view>;

bool same_band(const std::set<std::string>& old_band, const BandUrls& band) {
  return std::equal(old_band.begin(), old_band.end(), band.begin(), band.end());
}

// Releases what left the band and keeps the new band; nothing changes when the band stayed.
void update_band(Lumora& view, BandUrls band, ShellEffects& fx) {
  std::sort(band.begin(), band.end());
  band.erase(std::unique(band.begin(), band.end()), band.end());
  FrameBookkeeping& frame = view.frame;
  if (!same_band(frame.band_image_urls, band)) {
    std::vector<std::string> released;
    for (const std::string& url : frame.band_image_urls) {
      if (!std::binary_search(band.begin(), band.end(), std::string_view(url))) {
        released.push_back(url);
      }
    }
    if (!released.empty()) fx.add(step::ReleaseImages{std::move(released)});
    frame.band_image_urls = std::set<std::string>(band.begin(), band.end());
  }
  frame.opened_item_image_urls.clear();
  frame.opened_item_own_urls.clear();
}

// The card's payload, kept for as long as the list stays: a frame shares it instead of copying
// the photo's address into a new one for every card.
void keep_drag_payload(FrameBookkeeping& frame, const Item& item) {
  std::shared_ptr<DragPayload>& payload = frame.drag_payloads[item.id];
  if (!payload || payload->preview_url != item.preview_url) {
    payload = std::make_shared<DragPayload>(
        DragPayload{.item_ids = {item.id}, .preview_url = item.preview_url});
  }
}

// The plan of the cards is kept while the list and the columns stay; only the band is found
// anew, and only the band's cards are read.
void prepare_grid(Lumora& view, uikit::Size viewport, ShellEffects& fx) {
  const std::vector<Item>& items = view.core.state.items;
  FrameBookkeeping& frame = view.frame;
  if (frame.drag_payloads_generation != view.core.state.list_generation) {
    frame.drag_payloads.clear();
    frame.drag_payloads_generation = view.core.state.list_generation;
  }
  frame.card_plan = current_card_plan(view, viewport);
  const CardPlan& plan = *frame.card_plan;
  const BandCards cards = band_cards(plan, current_render_band(view, viewport));
  BandUrls band;
  for (std::size_t c = 0; c < cards.columns; ++c) {
    for (std::size_t k = cards.runs[c].first; k < cards.runs[c].end; ++k) {
      const Item& item = items[plan.index(c, k)];
      band.push_back(item.preview_url);
      keep_drag_payload(frame, item);
    }
  }
  update_band(view, std::move(band), fx);
}

// Asks for the next page once the grid, as the previous frame laid it out, is scrolled to
// within one viewport of its end. A list whose length changed is only recorded (and drawn
// again) before it is measured. After a failed page the core state waits for another scroll
// offset, so an unmoved grid does not ask again on every frame.
void load_more_if_scrolled_to_end(Lumora& view, ShellEffects& fx) {
  AppState& state = view.core.state;
  if (state.loading || state.loading_more || !state.has_more || state.opened_item) return;
  if (state.items.size() != view.frame.last_seen_item_count) {
    // The new photos are not laid out yet: measure on the next frame.
    view.frame.last_seen_item_count = state.items.size();
    fx.add(step::RenderAgain{});
    return;
  }
  const uikit::ScrollHandle& scroll = view.controls.grid_scroll_handle;
  const float y = scroll.offset().y;
  const float left_to_scroll = scroll.max_offset().height;
  const float viewport_height = scroll.bounds().size.height;
  if (!(viewport_height > 0)) return;  // not laid out yet
  if (!(viewport_height >= y + left_to_scroll)) return;
  fx.add(load_next_page(state, y));
}

const std::string* author_photo_url(const Item& item) {
  if (!item.author || !item.author->photo_url) return nullptr;
  return &*item.author->photo_url;
}

// Every frame asks this, so it compares in place rather than building the new list.
bool same_image_urls(const std::vector<std::string>& kept, const Item& item) {
  const std::string* author = author_photo_url(item);
  if (kept.size() != (author ? 3u : 2u)) return false;
  return kept[0] == item.full_url && kept[1] == item.preview_url && (!author || kept[2] == *author);
}

// The photo's full_url, preview_url and the author's photo_url (when there is one) join the
// band; those the band lacked until then are the item view's own. Own URLs the new photo lacks
// leave the band and are released; the grid's stay for the cards drawn again on the way back.
void track_opened_item_images(Lumora& view, const Item& item, ShellEffects& fx) {
  FrameBookkeeping& frame = view.frame;
  if (same_image_urls(frame.opened_item_image_urls, item)) return;
  std::vector<std::string> urls{item.full_url, item.preview_url};
  if (const std::string* author = author_photo_url(item)) urls.push_back(*author);
  const auto shown_now = [&urls](const std::string& url) {
    return std::find(urls.begin(), urls.end(), url) != urls.end();
  };
  std::vector<std::string> own;
  std::vector<std::string> released;
  for (std::string& url : std::exchange(frame.opened_item_own_urls, {})) {
    if (shown_now(url)) {
      own.push_back(std::move(url));
      continue;
    }
    frame.band_image_urls.erase(url);
    released.push_back(std::move(url));
  }
  if (!released.empty()) fx.add(step::ReleaseImages{std::move(released)});
  for (const std::string& url : urls) {
    if (frame.band_image_urls.insert(url).second) own.push_back(url);
  }
  frame.opened_item_own_urls = std::move(own);
  frame.opened_item_image_urls = std::move(urls);
}

// For a photo the palette does not belong to: the palette becomes that photo's (and empty),
// and its preview's colours are fetched. Its own photo again asks nothing.
void request_opened_item_palette(Lumora& view, const Item& item, ShellEffects& fx) {
  OpenedItemPalette& palette = view.core.opened_item_palette;
  if (palette.owner == item.id) return;
  palette.owner = item.id;
  palette.colors.clear();
  fx.add(step::FetchPalette{.photo_id = item.id, .preview_url = item.preview_url});
}

}  // namespace

ShellEffects prepare_frame(Lumora& view, uikit::Size viewport) {
  ShellEffects fx;
  const AppState& state = view.core.state;
  if (!state.signed_in) return fx;
  if (state.opened_item) {
    const Item opened = *state.opened_item;
    track_opened_item_images(view, opened, fx);
    request_opened_item_palette(view, opened, fx);
    return fx;
  }
  load_more_if_scrolled_to_end(view, fx);
  prepare_grid(view, viewport, fx);
  return fx;
}

// Another photo was opened since the job started: its own job fills the swatches.
ShellEffects apply(Lumora& view, msg::PaletteFetched m) {
  OpenedItemPalette& palette = view.core.opened_item_palette;
  if (palette.owner != m.photo_id || !m.colors) return {};
  palette.colors = std::move(*m.colors);
  return {};
}

}  // namespace lumora::app
