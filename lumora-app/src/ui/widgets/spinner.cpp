/*
 * Draws a loading spinner of eight coloured dots that chase each other round a circle in a
 * four-second loop. On each animation frame the linear progress is bent by a different easing
 * curve for each dot, turned into an angle and placed on the circle, so the dots fan out and come
 * together again.
 */
#include "lumora/app/ui/widgets/spinner.hpp"

#include <array>
#include <cassert>
#include <chrono>
#include <cmath>

#include "uikit/animation.hpp"

namespace lumora::ui {

using namespace std::chrono_literals;
using uikit::Cx;
using uikit::Div;
using uikit::hex;

namespace {

constexpr std::array<uikit::Rgba, 8> dot_colors{hex(0xffeb3b), hex(0xcddc39), hex(0x8bc34a),
                                                hex(0x4caf50), hex(0x009688), hex(0x00bcd4),
                                                hex(0x03a9f4), hex(0x2196f3)};

// One coordinate of a cubic easing curve from 0 to 1 with control values c1 and c2.
float bezier(float s, float c1, float c2) {
  const float r = 1.f - s;
  return 3.f * r * r * s * c1 + 3.f * r * s * s * c2 + s * s * s;
}

}  // namespace

// A higher index raises the curve's first y control value, so that dot runs ahead. At progress
// 0.65 the parameter is 0.5: dot 0 gets 0.575, while dot 7 gets 1.3625, beyond the end, and later
// falls back to 1.
float spinner_dot_progress(int index, float progress) {
  // The curve's parameter where its x equals the progress; x rises monotonically, so
  // bisection finds it.
  float lo = 0.f;
  float hi = 1.f;
  // Each step halves the interval, so 24 steps leave a width of 2^-24, about the precision of a
  // float near 1.
  for (int step = 0; step < 24; ++step) {
    const float mid = (lo + hi) / 2.f;
    if (progress > bezier(mid, 0.5f, 0.9f))
      lo = mid;
    else
      hi = mid;
  }
  const float s = (lo + hi) / 2.f;
  return bezier(s, 0.3f * static_cast<float>(index + 1), 0.9f);
}

Div& build_spinner_dot(Cx& cx, int index, float progress) {
  assert(index >= 0 && index < 8 && "the spinner has eight dots");
  // Progress 1 means four full turns. Being a whole number of turns, it ends where 0 begins, and
  // the loop repeats without a jump.
  const float angle = spinner_dot_progress(index, progress) * 4.f * 6.2831855f;
  // Angle 0 is the top of a circle of radius 12, and growing angles go clockwise because y points
  // down.
  return cx.div()
      .absolute()
      .left(24.f + 12.f * std::sin(angle))
      .top(12.f - 12.f * std::cos(angle))
      .size(12, 12)
      .rounded(9999)
      .bg(dot_colors[static_cast<std::size_t>(index)]);
}

Div& animate_spinner(Cx& cx, Div& spinner, float progress) {
  for (int index = 0; index < 8; ++index) spinner.child(build_spinner_dot(cx, index, progress));
  return spinner;
}

Div& build_spinner(Cx& cx) {
  Div& box = cx.div().relative().size(30, 30);
  return uikit::animated(
      cx, box, "spinner", uikit::Animation::repeating(4s),
      [](Cx& frame, Div& element, float progress) { animate_spinner(frame, element, progress); });
}

}  // namespace lumora::ui
