#pragma once

// The photo grid's arithmetic, shared by its render and the frame's bookkeeping: the columns
// for a window width, the card width and height the band is estimated with, the render band
// (one and a half viewports above and below the visible part) and where each listed photo's
// card falls.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "lumora/api/client/records.hpp"
#include "uikit/geometry.hpp"

namespace lumora::app {

struct Lumora;

inline constexpr float grid_sidebar_width = 210;
inline constexpr float grid_main_padding = 10;      // on each side of "main"
inline constexpr float grid_columns_top = 40;       // the columns row's top padding
inline constexpr float grid_wrapper_padding = 7;    // around each card
inline constexpr float grid_no_ratio_height = 114;  // the card's minimum of 100 and its wrapper's 14
// A ratio that is no positive number as a float (1e-300): the card's 3 px border on each side
// and its wrapper's 14, as the layout gives it.
inline constexpr float grid_flat_card_height = 20;
inline constexpr std::size_t grid_max_columns = 7;

struct GridColumns {
  std::size_t count = 2;
  float column_fraction = 0.49f;  // of the columns row; the rest of the row stays empty
  bool operator==(const GridColumns&) const = default;
};

// From the window width; the bounds are inclusive, and a width that is not a number gives 2.
GridColumns grid_columns(float window_width);

// The card width the band estimate works with: from the bounds of "main" as last laid out, or
// before the first layout from the window width less the sidebar's 210 when it is shown.
float card_width_estimate(const Lumora& view, uikit::Size viewport);

// A card's height as the layout will give it: its aspect ratio and the 14 of its wrapper, 114
// without a ratio, 20 with one that is no positive number.
float estimated_card_height(const Item& item, float card_width);

// A card's aspect ratio as its element gets it, or NaN without one (a photo's ratio is never
// NaN): what the grid reads of each photo, kept in one compact run.
float card_ratio_or_nan(const Item& item);

// In the columns' coordinates, from 1.5 viewports above the visible part to 1.5 below it.
struct RenderBand {
  float lower = 0;
  float upper = 0;
  // Both edges inclusive; a top or bottom that is not a number is outside.
  bool contains(float top, float bottom) const { return bottom >= lower && top <= upper; }
};
RenderBand render_band(float viewport_height, float scroll_y);  // scroll_y <= 0

// The band of the grid as the view's scroll handle and the viewport give it now.
RenderBand current_render_band(const Lumora& view, uikit::Size viewport);

// Where the listed photos' cards fall, in list order: round robin over the columns (the
// heights are not consulted), each column starting at the columns row's top padding. Worked out
// once for a list, its columns and card width, and kept while they stay: a frame then finds its
// band with a binary search in each column, and its work does not grow with the list. A message
// applied may have changed the list, so the plan is worked out again after one.
struct CardPlan {
  // What it was worked out from.
  const Item* items = nullptr;
  std::size_t count = 0;
  std::uint64_t list_generation = 0;
  std::uint64_t messages_applied = 0;
  GridColumns columns{};
  float card_width = 0;
  // Of each photo, in list order: card_ratio_or_nan, and the estimated top and bottom of its
  // card. In each column the tops and bottoms only grow, up to the first bottom that is not a
  // number (a card width that is none): from there on every card is outside any band.
  std::vector<float> ratios{};
  std::vector<float> tops{};
  std::vector<float> bottoms{};
  std::array<std::size_t, grid_max_columns> numbered{};  // of each column, the cards before it

  bool planned_from(const std::vector<Item>& listed, std::uint64_t generation,
                    std::uint64_t applied, GridColumns with, float width) const {
    return items == listed.data() && count == listed.size() && list_generation == generation &&
           messages_applied == applied && columns == with && card_width == width;
  }
  // How many cards column `column` holds.
  std::size_t in_column(std::size_t column) const {
    return column < count ? (count - column + columns.count - 1) / columns.count : 0;
  }
  // The list index of the column's `k`-th card.
  std::size_t index(std::size_t column, std::size_t k) const { return column + k * columns.count; }

  // The column's card wrappers stacked from 0 at a layout width, summed one after the other as
  // the layout stacks them: the column's first k end at stacked(column, width, height)[k].
  // Summed once for each width (the layout gives it to the grid's stand-ins), then kept.
  using WrapperHeight = float (*)(float ratio, float width);
  const std::vector<float>& stacked(std::size_t column, float width, WrapperHeight height) const;

  struct Stack {
    float width = -1;
    std::vector<float> ends{};
  };
  mutable std::array<Stack, grid_max_columns> stacks{};  // UI thread only
};

// The plan the frame's bookkeeping keeps, when it was made for the list and the columns as they
// are now; else a new one.
std::shared_ptr<const CardPlan> current_card_plan(const Lumora& view, uikit::Size viewport);

std::shared_ptr<const CardPlan> plan_cards(const std::vector<Item>& items,
                                           std::uint64_t list_generation,
                                           std::uint64_t messages_applied, GridColumns columns,
                                           float card_width);

// The cards of one column inside the band: its k-th card for k from `first` up to `end`.
struct BandRun {
  std::size_t first = 0;
  std::size_t end = 0;
  bool operator==(const BandRun&) const = default;
};

// The band's cards, column by column: those whose estimate `band` contains.
struct BandCards {
  std::array<BandRun, grid_max_columns> runs{};
  std::size_t columns = 0;
  bool contains(std::size_t index) const {
    const BandRun& run = runs[index % columns];
    const std::size_t k = index / columns;
    return k >= run.first && k < run.end;
  }
};
BandCards band_cards(const CardPlan& plan, RenderBand band);

}  // namespace lumora::app
