#pragma once

// What the top bar's two dropdowns share: the clipped, shadowed frame and the overlay that
// hangs it from its host above everything else in the window.

#include <string_view>

#include "uikit/cx.hpp"
#include "uikit/geometry.hpp"

namespace lumora::ui {

// Radius 4, content clipped, the two-layer menu shadow, taking the mouse; no background of its
// own.
uikit::Div& build_dropdown_frame(uikit::Cx& cx, std::string_view id, float width);
// Anchored at the host's top-left corner plus `offset`, flipping where it would leave the
// window, and drawn after every other element.
uikit::Element& build_dropdown_overlay(uikit::Cx& cx, uikit::Element& menu, uikit::Point offset);

}  // namespace lumora::ui
