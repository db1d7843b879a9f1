#pragma once

// The photo grid: the listed photos in masonry columns sized from the window width, inside the
// scroll area "main". Every card is built on every render, but only the cards of the render
// band (one and a half viewports above and below the visible part) get an image element; the
// frame's bookkeeping (prepare_frame) keeps their decoded images and releases those whose card
// left the band.

#include "lumora/app/shell/grid_geometry.hpp"
#include "lumora/app/shell/lumora.hpp"
#include "uikit/cx.hpp"
#include "uikit/element.hpp"
#include "uikit/window.hpp"

namespace lumora::ui {

using app::CardPlace;
using app::GridColumns;
using app::RenderBand;
using app::card_width_estimate;
using app::estimated_card_height;
using app::grid_columns;
using app::render_band;

// The content area's grid while no photo is open.
uikit::Element& render_photo_grid(uikit::Cx& cx, const app::Lumora& view);

// One column, `column_fraction` of the columns row wide; the caller appends the card wrappers.
uikit::Div& build_grid_column(uikit::Cx& cx, float column_fraction);

}  // namespace lumora::ui
