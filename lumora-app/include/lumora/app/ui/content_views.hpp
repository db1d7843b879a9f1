#pragma once

// FIXME: the views that fill the signed-in layout, in their least form until the sidebar,
// the top bar and the item view take their place; this header and
// src/ui/content_views.cpp go with them.

#include "lumora/app/app/application.hpp"
#include "lumora/app/app/lumora.hpp"
#include "lumora/app/ui/theme.hpp"
#include "uikit/cx.hpp"

namespace lumora::ui {

uikit::Element& render_item_view(uikit::Cx& cx, app::Lumora& view, app::Application& app);

}  // namespace lumora::ui
