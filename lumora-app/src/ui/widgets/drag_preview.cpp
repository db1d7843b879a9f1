/*
 * Turns a drag payload into a callback that draws its preview, a 90 by 90 rounded image with a
 * count badge when more than one item is dragged. The callback rebuilds the elements from the
 * payload on each call, so nothing drawn is kept between calls.
 */
#include "lumora/app/ui/widgets/drag_preview.hpp"

#include <string>
#include <utility>

namespace lumora::ui {

uikit::Div& render_drag_preview(uikit::Cx& cx, const DragPreview& preview) {
  uikit::Div& root = cx.div().id("drag-preview").relative().size(90, 90);
  // Translucent enough that the row beneath, a drop target's label, can be read through it.
  root.child(cx.img(preview.image)
                 .size_full()
                 .rounded(4)
                 .opacity(drag_preview_opacity)
                 .fit(uikit::ObjectFit::Cover));
  // A single item gets no badge; the count appears from two upwards.
  if (preview.count < 2) return root;
  // The negative offsets push the badge 8 past the top right corner. Its minimum width equals its
  // height, so one digit sits in a circle and longer numbers stretch it into a pill.
  return root.child(cx.div()
                        .id("drag-count")
                        .absolute()
                        .top(-8)
                        .right(-8)
                        .h(22)
                        .min_w(22)
                        .px(6)
                        .rounded(9999)
                        .bg(uikit::hex(0x007aff))
                        .flex_row()
                        .items_center()
                        .justify_center()
                        .text_color(uikit::hex(0xffffff))
                        .text_size(11)
                        .font_weight(700)
                        .child(cx.text(std::to_string(preview.count))));
}

// The returned callback shares ownership of the payload, which therefore outlives the caller's own
// pointer. It must not be null, as each call dereferences it.
uikit::DragPreview create_drag_preview(std::shared_ptr<const DragPayload> payload) {
  return [payload = std::move(payload)](uikit::Cx& cx, uikit::Point) -> uikit::Element& {
    return render_drag_preview(
        cx, DragPreview{.image = payload->preview_url, .count = payload->item_ids.size()});
  };
}

}  // namespace lumora::ui
