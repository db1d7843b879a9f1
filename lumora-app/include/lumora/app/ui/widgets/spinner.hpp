#pragma once

// Eight coloured dots chasing each other around a circle, four turns in a repeating 4 s cycle.
// The colours are the spinner's own and do not follow the theme.

#include "uikit/cx.hpp"

namespace lumora::ui {

// "spinner": a 30 x 30 box in flow whose dots are rebuilt from the animation every frame.
uikit::Div& build_spinner(uikit::Cx& cx);
// Appends the dots 0 to 7 (dot 7 drawn on top) for the cycle's progress 0..1.
uikit::Div& animate_spinner(uikit::Cx& cx, uikit::Div& spinner, float progress);
// One 12 x 12 round dot, placed absolutely on the circle.
uikit::Div& build_spinner_dot(uikit::Cx& cx, int index, float progress);
// How far dot `index` is along its four turns: 0 at the start of a cycle, 1 at its end;
// dots 4 to 7 overshoot above 1 before the cycle ends.
float spinner_dot_progress(int index, float progress);

}  // namespace lumora::ui
