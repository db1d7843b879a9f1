/*
 * Draws the toasts as a column in the top right corner and animates them in and out. The state
 * lives in the toasts passed in: the fading flag picks which of two one-shot animations wraps the
 * box, and the toast's id names its elements.
 */
#include "lumora/app/ui/widgets/toast_view.hpp"

#include <algorithm>
#include <chrono>

#include "uikit/animation.hpp"

namespace lumora::ui {

using namespace std::chrono_literals;
using uikit::Cx;
using uikit::Div;
using uikit::hex;

// The input is already eased, so 40 % refers to the eased value and not to the elapsed time. At
// 0.2 the box has opacity 0.5 and a top margin of -12; at 1 it is opaque with margin 0.
Div& animate_toast_in(Div& box, float eased) {
  // Fully opaque by 40 % of the way, while it is still sliding down into place.
  return box.opacity(std::min(2.5f * eased, 1.f)).mt(-15.f * (1.f - eased));
}

Div& animate_toast_out(Div& box, float progress) { return box.opacity(1.f - progress); }

Div& build_toast(Cx& cx, const Toast& toast) {
  Div& box = cx.div()
                 .max_w(320)
                 .pt(12)
                 .pr(35)
                 .pb(12)
                 .pl(24)
                 .rounded(4)
                 .bg(hex(0x0076ff))
                 .shadow({uikit::BoxShadow{{0, 10}, 15, -3, hex(0x000000, 0.1f)},
                          uikit::BoxShadow{{0, 4}, 6, -4, hex(0x000000, 0.1f)}})
                 .text_color(hex(0xffffff))
                 .text_size(13)
                 .child(cx.text(toast.message));
  Div& outer = cx.div().id(uikit::id("toast", toast.id));
  // Entry and fade use different ids, so they count as separate animations. Including the toast's
  // id keeps toasts with the same message apart.
  if (toast.fading) {
    return outer.child(uikit::animated(
        cx, box, uikit::id("toast-out", toast.id), uikit::Animation::once(200ms),
        [](Cx&, Div& element, float progress) { animate_toast_out(element, progress); }));
  }
  return outer.child(
      uikit::animated(cx, box, uikit::id("toast-in", toast.id),
                      uikit::Animation::once(toast_entry_duration, uikit::ease_out_quint),
                      [](Cx&, Div& element, float eased) { animate_toast_in(element, eased); }));
}

Div& build_toast_stack(Cx& cx, std::span<const Toast> toasts) {
  Div& stack = cx.div().absolute().top(20).right(20).flex_col().items_end().gap(10);
  // The order of the span is the order on screen, first at the top.
  for (const Toast& toast : toasts) stack.child(build_toast(cx, toast));
  return stack;
}

}  // namespace lumora::ui
