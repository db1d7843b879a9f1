#include "lumora/app/ui/grid/photo_grid.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "lumora/app/app/cache_commands.hpp"
#include "lumora/app/ui/bulk/bulk_bar.hpp"
#include "lumora/app/ui/grid/grid_states.hpp"
#include "lumora/app/ui/grid/photo_card.hpp"
#include "lumora/app/ui/grid/view_header.hpp"
#include "lumora/app/ui/theme.hpp"
#include "lumora/core/records/item_helpers.hpp"
#include "lumora/core/state/selection.hpp"
#include "uikit/image.hpp"
#include "uikit/style.hpp"

namespace lumora::ui {
namespace {

constexpr float sidebar_width = 210;
constexpr float main_padding = 10;      // on each side of "main"
constexpr float columns_top = 40;       // the columns row's top padding
constexpr float wrapper_padding = 7;    // around each card
constexpr float no_ratio_height = 114;  // the card's minimum of 100 and its wrapper's 14
constexpr std::size_t max_columns = 7;

struct ColumnRow {
  float min_width;
  GridColumns columns;
};
constexpr std::array<ColumnRow, 5> column_table = {{{1800, {7, 0.14f}},
                                                    {1500, {6, 0.16f}},
                                                    {1271, {5, 0.20f}},
                                                    {1101, {4, 0.25f}},
                                                    {951, {3, 0.33f}}}};

// The URLs of this render's band, viewing the listed items' texts (they do not change during
// the render), sorted and each once.
using BandUrls = std::vector<std::string_view>;

bool same_band(const std::set<std::string>& old_band, const BandUrls& band) {
  return std::equal(old_band.begin(), old_band.end(), band.begin(), band.end());
}

// Releases what left the band and keeps the new band; nothing is rebuilt when the band stayed.
void update_band(app::Lumora& view, BandUrls band) {
  std::sort(band.begin(), band.end());
  band.erase(std::unique(band.begin(), band.end()), band.end());
  if (!same_band(view.band_image_urls, band)) {
    for (const std::string& url : view.band_image_urls) {
      if (!std::binary_search(band.begin(), band.end(), std::string_view(url))) {
        app::release_cached_image(view, url);
      }
    }
    view.band_image_urls = std::set<std::string>(band.begin(), band.end());
  }
  view.opened_item_image_urls.clear();
  view.opened_item_own_urls.clear();
}

}  // namespace

GridColumns grid_columns(float window_width) {
  for (const ColumnRow& row : column_table) {
    if (window_width >= row.min_width) return row.columns;
  }
  return GridColumns{};
}

float card_width_estimate(const app::Lumora& view, uikit::Size viewport) {
  const GridColumns columns = grid_columns(viewport.width);
  const uikit::Bounds main = view.grid_scroll_handle.bounds();
  float content_width = main.size.width;
  if (!(content_width > 0)) {
    content_width = viewport.width - (view.settings.sidebar_hidden ? 0 : sidebar_width);
  }
  return (content_width - 2 * main_padding) * columns.column_fraction;
}

float estimated_card_height(const Item& item, float card_width) {
  const std::optional<double> ratio = item_aspect_ratio(item);
  if (!ratio) return no_ratio_height;
  const float narrowed = static_cast<float>(*ratio);
  return std::max(card_width - 2 * wrapper_padding, 1.f) / narrowed + 2 * wrapper_padding;
}

RenderBand render_band(float viewport_height, float scroll_y) {
  return RenderBand{.lower = -1.5f * viewport_height - scroll_y,
                    .upper = 2.5f * viewport_height - scroll_y};
}

uikit::Div& build_grid_column(uikit::Cx& cx, float column_fraction) {
  return cx.div().flex_col().w_pct(column_fraction * 100);
}

uikit::Element& render_photo_grid(uikit::Cx& cx, app::Lumora& view, app::Application& app) {
  const ThemePalette& palette = palette_for_theme(view.settings.theme);
  const uikit::Size viewport = cx.window().viewport();
  const GridColumns columns = grid_columns(viewport.width);
  const uikit::Bounds main_bounds = view.grid_scroll_handle.bounds();
  const float viewport_height =
      main_bounds.size.width > 0 ? main_bounds.size.height : viewport.height;
  const float card_width = card_width_estimate(view, viewport);
  const RenderBand band = render_band(viewport_height, view.grid_scroll_handle.offset().y);
  const app::RootHandle root = view.hand_back.view();

  uikit::Div& row = cx.div().flex_row().w_full().pt(columns_top);
  std::array<uikit::Div*, max_columns> column{};
  std::array<float, max_columns> height{};
  for (std::size_t c = 0; c < columns.count; ++c) {
    column[c] = &build_grid_column(cx, columns.column_fraction);
    height[c] = columns_top;
    row.child(*column[c]);
  }

  BandUrls band_urls;
  const std::vector<Item>& items = view.state.items;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Item& item = items[i];
    const std::size_t c = i % columns.count;  // round robin: the heights are not consulted
    const float top = height[c];
    const float bottom = top + estimated_card_height(item, card_width);
    height[c] = bottom;
    const bool in_band = band.contains(top, bottom);
    if (in_band) band_urls.push_back(item.preview_url);

    uikit::Div& card = build_photo_card(cx, item, is_selected(view.state, item.id),
                                        in_band ? InBand::Yes : InBand::No, palette, root, app);
    card.w_full();
    if (const std::optional<double> ratio = item_aspect_ratio(item)) {
      card.aspect_ratio(static_cast<float>(*ratio));
    } else {
      card.min_h(100);
    }
    column[c]->child(cx.div().p(wrapper_padding).child(card));
  }
  update_band(view, std::move(band_urls));

  uikit::Div& main = cx.div()
                         .id("main")
                         .absolute()
                         .inset(0)
                         .p(main_padding)
                         .overflow_y_scroll()
                         .track_scroll(view.grid_scroll_handle)
                         .child(cx.scrollbar(view.grid_scroll_handle))
                         .child(build_view_header(cx, view, palette, app))
                         .child(row)
                         .child(build_next_page_row(cx, view, palette));
  // The root's background shows between the cards: "main" fills none of its own. Later
  // children are drawn over the photos.
  return cx.div()
      .relative()
      .size_full()
      .child(main)
      .child(build_grid_empty_state(cx, view, palette))
      .child(build_loading_overlay(cx, view, palette))
      .child(build_bulk_bar(cx, view, palette, app));
}

}  // namespace lumora::ui
