/*
 * Puts together the page of one opened photo from the image area, the tag strip, the details bar
 * and the action bar. It takes one copy of the photo and hands it to the parts, which must be
 * built with the tag strip ahead of the image.
 */
#include "lumora/app/ui/item/item_view.hpp"

#include <memory>

#include "lumora/app/ui/item/item_action_bar.hpp"
#include "lumora/app/ui/item/item_details.hpp"
#include "lumora/app/ui/item/item_image.hpp"
#include "lumora/app/ui/item/item_tag_strip.hpp"
#include "lumora/app/ui/widgets/theme.hpp"
#include "lumora/core/records/item_helpers.hpp"

namespace lumora::ui {

uikit::Element& render_item_view(uikit::Cx& cx, const app::Lumora& view) {
  if (!view.core.state.opened_item) return cx.empty();
  // Every listener keeps this copy, so a click acts on the photo that was drawn.
  const auto item = std::make_shared<const Item>(*view.core.state.opened_item);
  const ThemePalette& palette = palette_for_theme(view.core.settings.theme);
  const app::Send& send = view.controls.send;
  uikit::Div& action_bar = build_item_action_bar(cx, view, item, palette);
  // Built before the image area, which needs to know whether there is a strip: null here means the
  // photo may reach further down.
  uikit::Div* tag_strip =
      build_item_tag_strip(cx, item_tags(*item), view.core.opened_item_palette, palette, send);
  uikit::Div& image_area = build_item_image_area(
      cx, item, palette, tag_strip ? TagStrip::Shown : TagStrip::Hidden, send);
  uikit::Div& details_bar = build_item_details_bar(cx, item, view.core.state, palette, send);
  return cx.div()
      .id("item-show")
      .size_full()
      .relative()
      .bg(palette.window_background)
      .child(image_area)
      .child(tag_strip)
      .child(details_bar)
      .child(action_bar);
}

}  // namespace lumora::ui
