#pragma once

// The photo grid's arithmetic, shared by its render and the frame's bookkeeping: the columns
// for a window width, the card width and height the band is estimated with, the render band
// (one and a half viewports above and below the visible part) and where each listed photo's
// card falls.

#include <cstddef>
#include <cstdint>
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

// Where each listed photo's card falls, in list order: round robin over the columns (the
// heights are not consulted), each column starting at the columns row's top padding.
struct CardPlace {
  std::size_t column = 0;
  float top = 0;
  float bottom = 0;
  bool in_band = false;
};

// The places of one frame and what they were worked out from. The frame's bookkeeping works
// them out once and the render takes them when it would work out the same: reading every
// listed photo twice a frame was what made a long list's frame cost more.
struct PlacedCards {
  const Item* items = nullptr;
  std::size_t count = 0;
  std::uint64_t list_generation = 0;
  GridColumns columns{};
  float card_width = 0;
  RenderBand band{};
  std::vector<CardPlace> places{};
  std::vector<float> ratios{};  // card_ratio_or_nan of each photo, read in the same pass

  bool placed_from(const std::vector<Item>& listed, std::uint64_t generation, GridColumns with,
                   float width, RenderBand in) const {
    return items == listed.data() && count == listed.size() && list_generation == generation &&
           columns == with && card_width == width && band.lower == in.lower &&
           band.upper == in.upper;
  }
};

// Places the cards into `placed`, reusing its storage, and notes what they came from.
void place_cards(const std::vector<Item>& items, std::uint64_t list_generation,
                 GridColumns columns, float card_width, RenderBand band, PlacedCards& placed);

}  // namespace lumora::app
