#pragma once

// Animations keyed by the id path of the animated element: the start time is taken at the
// first frame that holds the path and kept across rebuilds; it is forgotten in the first
// frame without it. Each frame the step function rebuilds the element from the eased progress
// (0..1). While any one-shot animation is unfinished, or any repeating one is in the tree,
// the window keeps asking for frames. A finished one-shot keeps stepping with progress 1.

#include <functional>
#include <utility>

#include "uikit/cx.hpp"
#include "uikit/executor.hpp"
#include "uikit/id.hpp"
#include "uikit/window_context.hpp"  // set_executor

namespace uikit {

float linear(float t);
float ease_out_quint(float t);  // 1 - (1 - t)^5

struct Animation {
  Duration duration{};
  bool repeat = false;
  float (*easing)(float) = linear;

  static Animation once(Duration duration, float (*easing)(float) = linear) {
    return Animation{duration, false, easing};
  }
  static Animation repeating(Duration duration, float (*easing)(float) = linear) {
    return Animation{duration, true, easing};
  }
};

// Eased progress after `elapsed`; a repeating animation starts over at each period.
float animation_progress(const Animation& animation, Duration elapsed);
bool animation_running(const Animation& animation, Duration elapsed);

namespace detail {
void add_animation(Cx& cx, Element& element, Animation animation,
                   std::function<void(Cx&, float)> step);
}

// Gives `element` the id and steps it every frame: step(cx, element, progress).
template <typename E, typename F>
E& animated(Cx& cx, E& element, ElementId id, Animation animation, F step) {
  element.id(std::move(id));
  detail::add_animation(cx, element, animation,
                        [&element, step = std::move(step)](Cx& frame, float progress) {
                          step(frame, element, progress);
                        });
  return element;
}


}  // namespace uikit
