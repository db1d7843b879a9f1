// FIXME: least forms of the signed-in views (see content_views.hpp).

#include "lumora/app/ui/content_views.hpp"

namespace lumora::ui {

uikit::Element* render_sidebar(uikit::Cx&, app::Lumora&, app::Application&, const ThemePalette&) {
  return nullptr;
}

uikit::Element& render_top_bar(uikit::Cx& cx, app::Lumora&, app::Application&) { return cx.empty(); }

}  // namespace lumora::ui
