/*
 * Builds the root view's element: the logo and name in the centre, with the toast stack added over
 * them. Settings and toasts are read from the view at each render, so a change shows at the next
 * one.
 */
#include "lumora/app/app/root_frame.hpp"

#include <span>

#include "lumora/app/ui/theme.hpp"
#include "lumora/app/ui/toast_view.hpp"
#include "uikit/color.hpp"

namespace lumora::app {

uikit::Element& render_root_frame(uikit::Cx& cx, const Lumora& view) {
  const ui::ThemePalette& palette = ui::palette_for_theme(view.settings.theme);
  const bool white = view.settings.theme == Theme::White;
  uikit::Div& mark = cx.div()
                         .id("mark")
                         .size_full()
                         .flex_col()
                         .items_center()
                         .justify_center()
                         .gap(18)
                         .text_size(30)
                         .font_weight(900)
                         .text_color(white ? uikit::hex(0x323335) : uikit::hex(0xeaeaec))
                         .child(cx.svg("images/lumora-icon.svg", 96, 96))
                         .child(cx.text("Lumora"));
  // Child order matters: the stack comes after `mark`, which fills the whole root, so toasts are
  // drawn on top. The span only borrows view.toasts.
  return cx.div()
      .id("root")
      .track_focus(view.focus_handle)
      .size_full()
      .overflow_hidden()
      .bg(palette.window_background)
      .font_family("Lato")
      .text_size(13)
      .line_height(1.5f)
      .child(mark)
      .child(ui::build_toast_stack(cx, std::span<const Toast>(view.toasts)));
}

}  // namespace lumora::app
