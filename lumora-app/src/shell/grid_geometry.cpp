#include "lumora/app/shell/grid_geometry.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include "lumora/app/shell/lumora.hpp"
#include "lumora/core/records/item_helpers.hpp"

namespace lumora::app {
namespace {

struct ColumnRow {
  float min_width;
  GridColumns columns;
};
constexpr std::array<ColumnRow, 5> column_table = {{{1800, {7, 0.14f}},
                                                    {1500, {6, 0.16f}},
                                                    {1271, {5, 0.20f}},
                                                    {1101, {4, 0.25f}},
                                                    {951, {3, 0.33f}}}};

}  // namespace

GridColumns grid_columns(float window_width) {
  for (const ColumnRow& row : column_table) {
    if (window_width >= row.min_width) return row.columns;
  }
  return GridColumns{};
}

float card_width_estimate(const Lumora& view, uikit::Size viewport) {
  const GridColumns columns = grid_columns(viewport.width);
  const uikit::Bounds main = view.controls.grid_scroll_handle.bounds();
  float content_width = main.size.width;
  if (!(content_width > 0)) {
    content_width = viewport.width - (view.core.settings.sidebar_hidden ? 0 : grid_sidebar_width);
  }
  return (content_width - 2 * grid_main_padding) * columns.column_fraction;
}

namespace {

float estimated_height(float ratio, float card_width) {
  if (std::isnan(ratio)) return grid_no_ratio_height;
  // Not a width over 0: an infinite card would push the rest of its column out of the band.
  if (!(ratio > 0)) return grid_flat_card_height;
  return std::max(card_width - 2 * grid_wrapper_padding, 1.f) / ratio + 2 * grid_wrapper_padding;
}

}  // namespace

float card_ratio_or_nan(const Item& item) {
  const std::optional<double> ratio = item_aspect_ratio(item);
  return ratio ? static_cast<float>(*ratio) : std::numeric_limits<float>::quiet_NaN();
}

float estimated_card_height(const Item& item, float card_width) {
  return estimated_height(card_ratio_or_nan(item), card_width);
}

RenderBand render_band(float viewport_height, float scroll_y) {
  return RenderBand{.lower = -1.5f * viewport_height - scroll_y,
                    .upper = 2.5f * viewport_height - scroll_y};
}

RenderBand current_render_band(const Lumora& view, uikit::Size viewport) {
  const uikit::ScrollHandle& scroll = view.controls.grid_scroll_handle;
  const uikit::Bounds main = scroll.bounds();
  const float viewport_height = main.size.width > 0 ? main.size.height : viewport.height;
  return render_band(viewport_height, scroll.offset().y);
}

void place_cards(const std::vector<Item>& items, std::uint64_t list_generation,
                 GridColumns columns, float card_width, RenderBand band, PlacedCards& placed) {
  std::array<float, grid_max_columns> height{};
  height.fill(grid_columns_top);
  placed.places.clear();
  placed.places.reserve(items.size());
  placed.ratios.resize(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const float ratio = card_ratio_or_nan(items[i]);
    placed.ratios[i] = ratio;
    const std::size_t column = i % columns.count;
    const float top = height[column];
    const float bottom = top + estimated_height(ratio, card_width);
    height[column] = bottom;
    placed.places.push_back(
        CardPlace{.column = column, .top = top, .bottom = bottom, .in_band = band.contains(top, bottom)});
  }
  placed.items = items.data();
  placed.count = items.size();
  placed.list_generation = list_generation;
  placed.columns = columns;
  placed.card_width = card_width;
  placed.band = band;
}

}  // namespace lumora::app
