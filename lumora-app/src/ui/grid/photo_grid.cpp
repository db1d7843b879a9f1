#include "lumora/app/ui/grid/photo_grid.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumora/app/ui/bulk/bulk_bar.hpp"
#include "lumora/app/ui/grid/grid_states.hpp"
#include "lumora/app/ui/grid/photo_card.hpp"
#include "lumora/app/ui/grid/view_header.hpp"
#include "lumora/app/ui/widgets/theme.hpp"
#include "lumora/core/state/selection.hpp"
#include "uikit/image.hpp"
#include "uikit/style.hpp"

namespace lumora::ui {

namespace {
constexpr float no_ratio_min_height = 100;
}  // namespace

uikit::Div& build_grid_column(uikit::Cx& cx, float column_fraction) {
  return cx.div().flex_col().w_pct(column_fraction * 100);
}

namespace {

// A ratio of card_ratio_or_nan as its element gets it; none without one.
std::optional<float> ratio_or_none(float ratio) {
  if (std::isnan(ratio)) return std::nullopt;
  return ratio;
}

// The height the layout gives a card's wrapper in a column `width` wide, worked out as the
// layout works it out, step for step, so that a stand-in for cards not built sums to exactly
// where the next card starts: the wrapper's 7 on each side around a card as wide as its
// content box, the card from its ratio (one that is no positive number leaves only its border)
// or its minimum of 100.
float wrapper_height(std::optional<float> ratio, float width) {
  const float content = std::max(0.f, width - 2 * app::grid_wrapper_padding);
  const float card_width = std::max(0.f, content * 100.f / 100.f);
  float card = 0;
  if (!ratio) {
    card = std::max(2 * card_border_width, no_ratio_min_height);
  } else if (*ratio > 0) {
    card = std::max(0.f, card_width / *ratio);
  } else {
    card = 2 * card_border_width;
  }
  return std::max(0.f, card + 2 * app::grid_wrapper_padding);
}

// The column's cards from `first` on, `stride` apart, `count` of them, as the column stacks
// them: one after the other from 0.
struct ColumnRun {
  std::shared_ptr<const std::vector<float>> ratios;  // card_ratio_or_nan of every photo
  std::size_t first = 0;
  std::size_t stride = 1;
  std::size_t count = 0;
  float height(float width) const {
    float stacked = 0;
    for (std::size_t k = 0; k < count; ++k) {
      const float ratio = (*ratios)[first + k * stride];
      stacked += wrapper_height(ratio_or_none(ratio), width);
    }
    return stacked;
  }
};

uikit::Div& build_card_wrapper(uikit::Cx& cx, const app::Lumora& view, const Item& item,
                               InBand in_band, const ThemePalette& palette) {
  uikit::Div& card =
      build_photo_card(cx, item, is_selected(view.core.state, item.id), in_band, palette, view);
  card.w_full();
  if (const std::optional<float> ratio = ratio_or_none(app::card_ratio_or_nan(item))) {
    card.aspect_ratio(*ratio);
  } else {
    card.min_h(no_ratio_min_height);
  }
  return cx.div().p(app::grid_wrapper_padding).child(card);
}

}  // namespace

uikit::Div& build_photo_columns(uikit::Cx& cx, const app::Lumora& view, const ThemePalette& palette,
                                CardsBuilt built) {
  const uikit::Size viewport = cx.window().viewport();
  const GridColumns columns = grid_columns(viewport.width);
  const std::vector<Item>& items = view.core.state.items;
  const float card_width = card_width_estimate(view, viewport);
  const app::RenderBand band = app::current_render_band(view, viewport);
  // The frame's bookkeeping placed them just before, unless this render had none.
  const app::PlacedCards& prepared = view.frame.placed_cards;
  // The stand-ins sum the ratios at every layout, from the frame's compact run (it lives till
  // the next frame) or from one of this render's own.
  std::shared_ptr<const std::vector<float>> ratios(std::shared_ptr<void>(), &prepared.ratios);
  app::PlacedCards own;
  const app::PlacedCards* placed = &prepared;
  if (!prepared.placed_from(items, view.core.state.list_generation, columns, card_width, band)) {
    app::place_cards(items, view.core.state.list_generation, columns, card_width, band, own);
    placed = &own;
    ratios = std::make_shared<const std::vector<float>>(std::move(own.ratios));
  }
  const std::vector<CardPlace>& places = placed->places;

  uikit::Div& row = cx.div().flex_row().w_full().pt(app::grid_columns_top);
  // Every column is there, empty ones too.
  for (std::size_t c = 0; c < columns.count; ++c) {
    uikit::Div& column = build_grid_column(cx, columns.column_fraction);
    row.child(column);
    if (c >= items.size()) continue;
    const std::size_t in_column = (items.size() - c + columns.count - 1) / columns.count;
    if (built == CardsBuilt::All) {
      for (std::size_t k = 0; k < in_column; ++k) {
        const std::size_t i = c + k * columns.count;
        column.child(build_card_wrapper(cx, view, items[i],
                                        places[i].in_band ? InBand::Yes : InBand::No, palette));
      }
      continue;
    }
    // Only the cards of the band are built; those above it are one stand-in of their height,
    // and the column is as high as all its cards together, as it would be with all built.
    std::size_t k = 0;
    while (k < in_column && !places[c + k * columns.count].in_band) ++k;
    if (k > 0) {
      const ColumnRun above{.ratios = ratios, .first = c, .stride = columns.count, .count = k};
      column.child(
          cx.div().w_full().height_for_width([above](float w) { return above.height(w); }));
    }
    for (; k < in_column && places[c + k * columns.count].in_band; ++k) {
      column.child(
          build_card_wrapper(cx, view, items[c + k * columns.count], InBand::Yes, palette));
    }
    const ColumnRun all{.ratios = ratios, .first = c, .stride = columns.count, .count = in_column};
    column.height_for_width([all](float w) { return all.height(w); });
  }
  return row;
}

uikit::Element& render_photo_grid(uikit::Cx& cx, const app::Lumora& view, CardsBuilt built) {
  const ThemePalette& palette = palette_for_theme(view.core.settings.theme);
  uikit::Div& row = build_photo_columns(cx, view, palette, built);

  uikit::Div& main = cx.div()
                         .id("main")
                         .absolute()
                         .inset(0)
                         .p(app::grid_main_padding)
                         .overflow_y_scroll()
                         .track_scroll(view.controls.grid_scroll_handle)
                         .child(cx.scrollbar(view.controls.grid_scroll_handle))
                         .child(build_view_header(cx, view, palette))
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
      .child(build_bulk_bar(cx, view, palette));
}

}  // namespace lumora::ui
