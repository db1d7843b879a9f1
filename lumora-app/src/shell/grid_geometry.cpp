/*
 * Estimates where the grid's cards fall before they are laid out, so that a caller can tell which
 * ones lie near the visible area. The window width picks the columns, and those with the measured
 * or guessed content width give a card width. plan_cards deals the items out to the columns in
 * turn and stacks the estimated heights, and current_card_plan reuses the frame's plan while its
 * inputs still match. band_cards then searches that plan with a render band to get one run of
 * cards per column.
 */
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
// Widest first, because grid_columns takes the first row that fits: a width of 1300 fails 1800 and
// 1500, passes 1271 and gets 5 columns.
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
  // Without a measured width, the window less any sidebar stands in; the negated test catches NaN
  // as well as zero.
  if (!(content_width > 0)) {
    content_width = viewport.width - (view.core.settings.sidebar_hidden ? 0 : grid_sidebar_width);
  }
  return (content_width - 2 * grid_main_padding) * columns.column_fraction;
}

namespace {

float estimated_height(float ratio, float card_width) {
  // NaN marks an item with no ratio and must be tested first, since it would also pass the negated
  // test below.
  if (std::isnan(ratio)) return grid_no_ratio_height;
  // Not a width over 0: an infinite card would push the rest of its column out of the band.
  if (!(ratio > 0)) return grid_flat_card_height;
  // The padding comes off the width before the division and goes back on the height: 200 of inner
  // width at ratio 2 gives 100 plus both paddings. The floor of 1 keeps a very narrow card's
  // height positive.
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

// Reaches one and a half viewports past the visible part on both sides, in the plan's coordinates.
// The offset is negative when scrolled down: height 800 at -1000 shows 1000 to 1800 and gives a
// band from -200 to 3000.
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

std::shared_ptr<const CardPlan> plan_cards(const std::vector<Item>& items,
                                           std::uint64_t list_generation,
                                           std::uint64_t messages_applied, GridColumns columns,
                                           float card_width) {
  // The plan keeps the address of the items, not a copy, along with the other inputs that
  // planned_from compares later.
  auto plan = std::make_shared<CardPlan>(CardPlan{.items = items.data(),
                                                  .count = items.size(),
                                                  .list_generation = list_generation,
                                                  .messages_applied = messages_applied,
                                                  .columns = columns,
                                                  .card_width = card_width});
  plan->ratios.resize(items.size());
  plan->tops.resize(items.size());
  plan->bottoms.resize(items.size());
  std::array<float, grid_max_columns> height{};
  height.fill(grid_columns_top);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const float ratio = card_ratio_or_nan(items[i]);
    // Item i goes to column i % count, so count must be from 1 to grid_max_columns. With 3
    // columns, item 7 is in column 1 at position 2.
    float& column = height[i % columns.count];
    plan->ratios[i] = ratio;
    plan->tops[i] = column;
    column += estimated_height(ratio, card_width);
    plan->bottoms[i] = column;
    // A column that turns NaN stays NaN, so this counts the leading cards with usable positions,
    // the only ones band_cards searches.
    if (!std::isnan(column)) plan->numbered[i % columns.count] = i / columns.count + 1;
  }
  return plan;
}

std::shared_ptr<const CardPlan> current_card_plan(const Lumora& view, uikit::Size viewport) {
  const std::vector<Item>& items = view.core.state.items;
  const GridColumns columns = grid_columns(viewport.width);
  const float card_width = card_width_estimate(view, viewport);
  const std::shared_ptr<const CardPlan>& kept = view.frame.card_plan;
  if (kept && kept->planned_from(items, view.core.state.list_generation, view.core.messages_applied,
                                 columns, card_width)) {
    // A newly built plan is not stored here; it is reused only once view.frame.card_plan holds it.
    return kept;
  }
  return plan_cards(items, view.core.state.list_generation, view.core.messages_applied, columns,
                    card_width);
}

// Returns the card edges of one column from 0, one more than its cards: heights 100 and 150 give
// 0, 100, 250. The result is cached by width and card count alone, so another height function at
// the same width gets the old edges. A call with a new width rewrites the vector behind earlier
// references.
const std::vector<float>& CardPlan::stacked(std::size_t column, float width,
                                            WrapperHeight height) const {
  Stack& stack = stacks[column];
  const std::size_t cards = in_column(column);
  if (stack.width == width && stack.ends.size() == cards + 1) return stack.ends;
  stack.width = width;
  stack.ends.assign(1, 0.f);
  stack.ends.reserve(cards + 1);
  float stacked = 0;
  for (std::size_t k = 0; k < cards; ++k) {
    stacked += height(ratios[index(column, k)], width);
    stack.ends.push_back(stacked);
  }
  return stack.ends;
}

// Both searches need tops and bottoms that never decrease down a column. With bottoms 100, 250,
// 400, 600, tops 0, 100, 250, 400 and a band from 200 to 300, first is 1 and end is 3, so cards 1
// and 2 are in.
BandCards band_cards(const CardPlan& plan, RenderBand band) {
  BandCards cards{.columns = plan.columns.count};
  for (std::size_t c = 0; c < plan.columns.count; ++c) {
    // The cards whose bottom reaches the lower limit, then those whose top is past the upper
    // one: both comparisons false for what is not a number, as card by card.
    std::size_t low = 0, high = plan.numbered[c];
    while (low < high) {
      const std::size_t middle = low + (high - low) / 2;
      if (plan.bottoms[plan.index(c, middle)] >= band.lower) {
        high = middle;
      } else {
        low = middle + 1;
      }
    }
    const std::size_t first = low;
    // Only high is reset: low stays at first, so end cannot fall below it and an empty run has the
    // two equal.
    high = plan.numbered[c];
    while (low < high) {
      const std::size_t middle = low + (high - low) / 2;
      if (plan.tops[plan.index(c, middle)] <= band.upper) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    cards.runs[c] = BandRun{.first = first, .end = low};
  }
  return cards;
}

}  // namespace lumora::app
