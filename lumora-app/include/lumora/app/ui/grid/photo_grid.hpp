#pragma once

// The photo grid: the listed photos in masonry columns sized from the window width, inside the
// scroll area "main". Every card is built on every render, but only the cards of the render
// band (one and a half viewports above and below the visible part) get an image element;
// decoded images whose card left the band are released from the kit's image cache.

#include <cstddef>
#include <string_view>

#include "lumora/api/client/records.hpp"
#include "lumora/app/app/application.hpp"
#include "lumora/app/app/lumora.hpp"
#include "uikit/cx.hpp"
#include "uikit/element.hpp"
#include "uikit/window.hpp"

namespace lumora::ui {

struct GridColumns {
  std::size_t count = 2;
  float column_fraction = 0.49f;  // of the columns row; the rest of the row stays empty
  bool operator==(const GridColumns&) const = default;
};

// From the window width; the bounds are inclusive, and a width that is not a number gives 2.
GridColumns grid_columns(float window_width);

// The card width the band estimate works with: from the bounds of "main" as last laid out, or
// before the first layout from the window width less the sidebar's 210 when it is shown.
float card_width_estimate(const app::Lumora& view, uikit::Size viewport);

// A card's height as the layout will give it: its aspect ratio and the 14 of its wrapper, or
// 114 without a ratio.
float estimated_card_height(const Item& item, float card_width);

// In the columns' coordinates, from 1.5 viewports above the visible part to 1.5 below it.
struct RenderBand {
  float lower = 0;
  float upper = 0;
  // Both edges inclusive; a top or bottom that is not a number is outside.
  bool contains(float top, float bottom) const { return bottom >= lower && top <= upper; }
};
RenderBand render_band(float viewport_height, float scroll_y);  // scroll_y <= 0

// The content area's grid while no photo is open. Replaces `band_image_urls` by the card image
// URLs of this render's band, releases those that left it and empties
// `opened_item_image_urls`. `app` must outlive the window (the card listeners keep it).
uikit::Element& render_photo_grid(uikit::Cx& cx, app::Lumora& view, app::Application& app);

// One column, `column_fraction` of the columns row wide; the caller appends the card wrappers.
uikit::Div& build_grid_column(uikit::Cx& cx, float column_fraction);

}  // namespace lumora::ui
