#pragma once

// FIXME: the views that fill the signed-in layout, in their least form until the sidebar
// and the top bar take their place; this header and
// src/ui/content_views.cpp go with them.

#include "lumora/app/app/application.hpp"
#include "lumora/app/app/lumora.hpp"
#include "lumora/app/ui/theme.hpp"
#include "uikit/cx.hpp"

namespace lumora::ui {

// The whole "sidebar" element; null until the sidebar view exists (its place stays empty).
uikit::Element* render_sidebar(uikit::Cx& cx, app::Lumora& view, app::Application& app,
                               const ThemePalette& palette);
uikit::Element& render_top_bar(uikit::Cx& cx, app::Lumora& view, app::Application& app);

}  // namespace lumora::ui
