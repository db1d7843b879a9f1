#pragma once

// The top bar "nav" across the top of the content area, drawn over the grid while no photo is
// open: the app menu button, the sidebar toggle, the colour field, Shuffle (in All and a
// source's feed), the aspect chips centred on the whole width, and the search box on the right.

#include "lumora/app/shell/lumora.hpp"
#include "uikit/cx.hpp"

namespace lumora::ui {

uikit::Div& render_top_bar(uikit::Cx& cx, const app::Lumora& view);

}  // namespace lumora::ui
