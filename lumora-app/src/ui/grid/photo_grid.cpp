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

// A wrapper's height from card_ratio_or_nan, as the plan of the cards sums them.
float wrapper_height_of(float ratio, float width) {
  return wrapper_height(ratio_or_none(ratio), width);
}

// A stand-in for the column's first `cards` wrappers, or the column itself: as high as they
// are stacked at the width the layout gives.
auto stacked_height(std::shared_ptr<const app::CardPlan> plan, std::size_t column,
                    std::size_t cards) {
  return [plan = std::move(plan), column, cards](float width) {
    return plan->stacked(column, width, wrapper_height_of)[cards];
  };
}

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
  // The frame's bookkeeping planned the cards before, unless this render had none.
  const std::shared_ptr<const app::CardPlan> plan = app::current_card_plan(view, viewport);
  const app::BandCards band = app::band_cards(*plan, app::current_render_band(view, viewport));

  uikit::Div& row = cx.div().flex_row().w_full().pt(app::grid_columns_top);
  // Every column is there, empty ones too.
  for (std::size_t c = 0; c < columns.count; ++c) {
    uikit::Div& column = build_grid_column(cx, columns.column_fraction);
    row.child(column);
    const std::size_t in_column = plan->in_column(c);
    if (in_column == 0) continue;
    if (built == CardsBuilt::All) {
      for (std::size_t k = 0; k < in_column; ++k) {
        const std::size_t i = plan->index(c, k);
        column.child(build_card_wrapper(cx, view, items[i],
                                        band.contains(i) ? InBand::Yes : InBand::No, palette));
      }
      continue;
    }
    // Only the cards of the band are built; those above it are one stand-in of their height,
    // and the column is as high as all its cards together, as it would be with all built.
    const app::BandRun run = band.runs[c];
    if (run.first > 0) {
      column.child(cx.div().w_full().height_for_width(stacked_height(plan, c, run.first)));
    }
    for (std::size_t k = run.first; k < run.end; ++k) {
      column.child(build_card_wrapper(cx, view, items[plan->index(c, k)], InBand::Yes, palette));
    }
    column.height_for_width(stacked_height(plan, c, in_column));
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
