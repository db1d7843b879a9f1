/*
 * Computes the overlap of two rectangles.
 */
#include "uikit/geometry.hpp"

#include <algorithm>

namespace uikit {

Bounds intersect(const Bounds& a, const Bounds& b) {
  const float left = std::max(a.left(), b.left());
  const float top = std::max(a.top(), b.top());
  const float right = std::min(a.right(), b.right());
  const float bottom = std::min(a.bottom(), b.bottom());
  // Touching edges count as no overlap: spans 0–10 and 10–20 give size zero, never negative.
  if (right <= left || bottom <= top) return Bounds{{left, top}, {0, 0}};
  return Bounds{{left, top}, {right - left, bottom - top}};
}

}  // namespace uikit
