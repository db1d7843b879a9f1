#pragma once

// The photo grid: the listed photos in masonry columns sized from the window width, inside the
// scroll area "main". Only the cards of the render band (one and a half viewports above and
// below the visible part) are built, with their images; the cards above the band in each column
// are one stand-in of the same height, and each column is as high as all its cards. The frame's
// bookkeeping (prepare_frame) keeps the band's decoded images and releases those that left it.

#include "lumora/app/shell/grid_geometry.hpp"
#include "lumora/app/shell/lumora.hpp"
#include "lumora/app/ui/widgets/theme.hpp"
#include "uikit/cx.hpp"
#include "uikit/element.hpp"
#include "uikit/window.hpp"

namespace lumora::ui {

using app::card_width_estimate;
using app::estimated_card_height;
using app::grid_columns;
using app::GridColumns;
using app::render_band;
using app::RenderBand;

// Which cards a frame builds: all of them, or only those of the render band, the others being
// stand-ins of their exact height (what is laid out and drawn is the same).
enum class CardsBuilt { All, NearTheBand };

// The content area's grid while no photo is open. The program builds the band's cards only;
// tests of the columns' arithmetic may ask for every card.
uikit::Element& render_photo_grid(uikit::Cx& cx, const app::Lumora& view,
                                  CardsBuilt built = CardsBuilt::NearTheBand);
// The columns row of the grid.
uikit::Div& build_photo_columns(uikit::Cx& cx, const app::Lumora& view, const ThemePalette& palette,
                                CardsBuilt built);

// One column, `column_fraction` of the columns row wide; the caller appends the card wrappers.
uikit::Div& build_grid_column(uikit::Cx& cx, float column_fraction);

}  // namespace lumora::ui
