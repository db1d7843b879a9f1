/*
 * Shows the opened photo between the bars and falls back in steps when it can't be loaded: the
 * full image first, then the preview with a caption, then a line of text. Each step is built only
 * when the one before has failed, inside a callback that runs after the build. The callbacks
 * therefore hold the shared item and a pointer to the palette, not references to locals.
 */
#include "lumora/app/ui/item/item_image.hpp"

#include "lumora/app/ui/widgets/spinner.hpp"
#include "uikit/color.hpp"
#include "uikit/style.hpp"

namespace lumora::ui {

using uikit::Cx;
using uikit::Div;

namespace {

constexpr float bar_clearance = 60;    // a 45 high bar and 15 clear of it
constexpr float strip_clearance = 94;  // the bar, the 34 high strip and 15 clear of it

}  // namespace

Div& build_item_image_area(Cx& cx, const std::shared_ptr<const Item>& item,
                           const ThemePalette& palette, TagStrip strip, const app::Send& send) {
  const ThemePalette* const colors = &palette;  // the palettes live for the whole run
  return cx.div()
      .id("preview")
      .absolute()
      .top(bar_clearance)
      .left(20)
      .right(20)
      .bottom(strip == TagStrip::Shown ? strip_clearance : bar_clearance)
      .flex_row()
      .items_center()
      .justify_center()
      .on_mouse_down(uikit::MouseButton::Right,
                     [send, item, colors](const uikit::MouseDownEvent& event, uikit::EventCx&) {
                       // The photo is copied and the menu's style worked out at the press, not on
                       // each build.
                       send(app::msg::ShowPhotoMenu{
                           .item = *item, .at = event.position, .style = menu_style(*colors)});
                     })
      // The photo the user opened: no preview of the grid behind may hold up its fetch.
      .child(cx.img(item->full_url)
                 .urgent()
                 .size_full()
                 .fit(uikit::ObjectFit::Contain)
                 .with_loading([](Cx& later) -> uikit::Element& { return build_spinner(later); })
                 .with_fallback([item, colors](Cx& later) -> uikit::Element& {
                   // The captured item keeps preview_url alive for this call, which takes it as a
                   // view.
                   return render_preview_fallback(later, item->preview_url, *colors);
                 }));
}

Div& render_preview_fallback(Cx& cx, std::string_view preview_url, const ThemePalette& palette) {
  // Captured by a callback that runs later, so callers must pass a palette that outlives this
  // element, not a temporary.
  const ThemePalette* const colors = &palette;
  Div& caption = cx.div()
                     .py(4)
                     .px(10)
                     .rounded(4)
                     .bg(uikit::hexa(0x000000aa))
                     .text_color(uikit::hex(0xffffff))
                     .text_size(10)
                     .font_weight(700)
                     .child(cx.text("PREVIEW · OPEN ORIGINAL FOR FULL SIZE"));
  // relative makes this box the frame for the caption, which is placed 8 above its bottom edge and
  // centred over the preview.
  return cx.div()
      .id("preview-fallback")
      .size_full()
      .relative()
      .flex_row()
      .items_center()
      .justify_center()
      .child(cx.img(preview_url)
                 .size_full()
                 .fit(uikit::ObjectFit::Contain)
                 .with_fallback([colors](Cx& later) -> uikit::Element& {
                   return render_photo_unavailable(later, *colors);
                 }))
      .child(cx.div().absolute().bottom(8).left(0).right(0).flex_row().justify_center().child(
          caption));
}

// The last step: text alone, with nothing more to fetch that could fail.
Div& render_photo_unavailable(Cx& cx, const ThemePalette& palette) {
  return cx.div()
      .text_size(25)
      .font_weight(700)
      .text_color(palette.empty_state_text)
      .child(cx.text("Photo can't be loaded, please open it's page"));
}

}  // namespace lumora::ui
