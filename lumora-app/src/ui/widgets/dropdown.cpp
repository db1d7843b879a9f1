#include "lumora/app/ui/widgets/dropdown.hpp"

#include <string>

namespace lumora::ui {

uikit::Div& build_dropdown_frame(uikit::Cx& cx, std::string_view id, float width) {
  return cx.div()
      .id(uikit::ElementId(std::string(id)))
      .w(width)
      .rounded(4)
      .overflow_hidden()
      // Takes the mouse, so that the card beneath is neither hovered nor pressed through it.
      .occlude()
      .shadow({uikit::BoxShadow{{0, 10}, 15, -3, uikit::hex(0x000000, 0.1f)},
               uikit::BoxShadow{{0, 4}, 6, -4, uikit::hex(0x000000, 0.1f)}});
}

uikit::Element& build_dropdown_overlay(uikit::Cx& cx, uikit::Element& menu, uikit::Point offset) {
  return cx.deferred(cx.anchored().offset(offset).switch_anchor().child(menu), 1);
}

}  // namespace lumora::ui
