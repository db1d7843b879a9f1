#pragma once

// Points, sizes and rectangles in logical pixels, and per-side / per-corner quadruples.

#include <algorithm>

namespace uikit {

struct Point {
  float x = 0;
  float y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  float width = 0;
  float height = 0;
  bool operator==(const Size&) const = default;
};

struct Bounds {
  Point origin{};
  Size size{};

  float left() const { return origin.x; }
  float top() const { return origin.y; }
  float right() const { return origin.x + size.width; }
  float bottom() const { return origin.y + size.height; }
  bool contains(Point p) const {  // half-open: the right and bottom edges are outside
    return p.x >= left() && p.x < right() && p.y >= top() && p.y < bottom();
  }
  bool operator==(const Bounds&) const = default;
};

// Empty (zero size) when they do not meet. Inline: the layout and painting call it per element.
inline Bounds intersect(const Bounds& a, const Bounds& b) {
  const float left = std::max(a.left(), b.left());
  const float top = std::max(a.top(), b.top());
  const float right = std::min(a.right(), b.right());
  const float bottom = std::min(a.bottom(), b.bottom());
  if (right <= left || bottom <= top) return Bounds{{left, top}, {0, 0}};
  return Bounds{{left, top}, {right - left, bottom - top}};
}

template <typename T>
struct Edges {
  T top{};
  T right{};
  T bottom{};
  T left{};
  bool operator==(const Edges&) const = default;
};

template <typename T>
struct Corners {
  T top_left{};
  T top_right{};
  T bottom_right{};
  T bottom_left{};
  bool operator==(const Corners&) const = default;
};

}  // namespace uikit
