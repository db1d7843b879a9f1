#pragma once

// The top bar "nav" across the top of the content area, drawn over the grid while no photo is
// open: the app menu button, the sidebar toggle, the colour field, Shuffle (in All and a
// source's feed), the aspect chips centred on the whole width, and the search box on the right.

#include "lumora/app/app/application.hpp"
#include "lumora/app/app/lumora.hpp"
#include "uikit/cx.hpp"

namespace lumora::ui {

// Reads the view only; the listeners reach it through its hand-back and keep `app`, which
// must outlive the window.
uikit::Div& render_top_bar(uikit::Cx& cx, app::Lumora& view, app::Application& app);

}  // namespace lumora::ui
