#pragma once

// Helpers shared by the view tests: readable colours in failure messages, and the folder the
// rendered sheets are written to.

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>

#include "uikit/color.hpp"
#include "uikit/geometry.hpp"

namespace uikit {

// "#0076ff" for opaque colours, "#0076ff/0.10" otherwise.
inline void PrintTo(const Rgba& color, std::ostream* out) {
  auto byte = [](float v) { return static_cast<unsigned>(std::lround(v * 255.f)); };
  char text[32];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", byte(color.r), byte(color.g), byte(color.b));
  *out << text;
  if (color.a != 1.f) *out << "/" << color.a;
}

}  // namespace uikit
