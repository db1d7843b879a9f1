#pragma once

// The main window's frame drawn from the root view: the product's mark and name on the
// theme's background, with the toast stack over it.

#include "lumora/app/app/lumora.hpp"
#include "uikit/cx.hpp"
#include "uikit/element.hpp"

namespace lumora::app {

uikit::Element& render_root_frame(uikit::Cx& cx, const Lumora& view);

}  // namespace lumora::app
