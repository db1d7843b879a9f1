#pragma once

// The item view: one opened photo large, with its action bar along the top, the tag strip and
// the details bar along the bottom. Its images are kept and its palette asked for by the
// frame's bookkeeping (prepare_frame).

#include "lumora/app/shell/lumora.hpp"
#include "uikit/cx.hpp"
#include "uikit/element.hpp"

namespace lumora::ui {

// "item-show" for the opened photo; an empty element without one.
uikit::Element& render_item_view(uikit::Cx& cx, const app::Lumora& view);

}  // namespace lumora::ui
