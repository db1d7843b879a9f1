#pragma once

// The toast element and the stack the root view draws them in. The animations run on the
// window's clock and are keyed by ("toast-in", id) and ("toast-out", id), so a toast keeps its
// progress across renders and the fade-out starts afresh the first time it is drawn fading.

#include <chrono>
#include <span>

#include "lumora/app/shell/toast.hpp"
#include "uikit/cx.hpp"

namespace lumora::ui {

// How long a new toast takes to slide and fade in.
inline constexpr std::chrono::milliseconds toast_entry_duration{500};

// ("toast", id) holding the blue box; the box slides and fades in over toast_entry_duration, or
// fades out over 200 ms while the toast is fading.
uikit::Div& build_toast(uikit::Cx& cx, const Toast& toast);
// The steps: `eased` is the ease-out-quint progress, `progress` the linear one.
uikit::Div& animate_toast_in(uikit::Div& box, float eased);
uikit::Div& animate_toast_out(uikit::Div& box, float progress);

// Pinned 20 px from the top right, oldest at the top, 10 px apart; present also when empty.
uikit::Div& build_toast_stack(uikit::Cx& cx, std::span<const Toast> toasts);

}  // namespace lumora::ui
