#pragma once

// The floor under every frame: a full window's image drawn 1:1 onto a target of the same size
// with QPainter, as the window's backing store is drawn. Frame benchmarks time it in the same
// run as their frames and judge a frame as a multiple of it, which moves with the machine (its
// memory and its painter) as an absolute bar does not.

#include "uikit/geometry.hpp"

namespace uikit {

// The median of `times` blits of a window of `size`, in ms: an opaque premultiplied ARGB32
// image onto a premultiplied ARGB32 target (the format the frames are painted in), after one
// untimed blit.
double window_blit_ms(Size size, int times = 100);

}  // namespace uikit
