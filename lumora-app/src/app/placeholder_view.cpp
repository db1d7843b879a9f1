/*
 * Draws a placeholder filling its parent, the logo above the name and centred both ways, in
 * colours chosen from the theme setting at each render.
 */
#include "lumora/app/app/placeholder_view.hpp"

#include "uikit/color.hpp"

namespace lumora::app {

uikit::Element& PlaceholderView::render(uikit::Cx& cx) const {
  // Every theme other than White gets the dark colours.
  const bool white = context_.settings.theme == Theme::White;
  return cx.div()
      .id("root")
      .track_focus(focus_)
      .size_full()
      .flex_col()
      .items_center()
      .justify_center()
      .gap(18)
      .bg(white ? uikit::hex(0xf4f4f4) : uikit::hex(0x1d1f22))
      .font_family("Lato")
      .text_size(30)
      .font_weight(900)
      .text_color(white ? uikit::hex(0x323335) : uikit::hex(0xeaeaec))
      .child(cx.svg("images/lumora-icon.svg", 96, 96))
      .child(cx.text("Lumora"));
}

}  // namespace lumora::app
