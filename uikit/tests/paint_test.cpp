#include <gtest/gtest.h>

#include <QImage>
#include <functional>

#include "uikit/assets.hpp"
#include "uikit/test_support.hpp"
#include "uikit/test_window.hpp"

namespace uikit {
namespace {

const std::vector<BoxShadow> large_shadow = {{{0, 10}, 15, -3, hex(0x000000, 0.1f)},
                                             {{0, 4}, 6, -4, hex(0x000000, 0.1f)}};

// 20 x 10: red on the left half, green on the right.
std::string red_green_png() {
  QImage image(20, 10, QImage::Format_ARGB32);
  image.fill(Qt::red);
  for (int y = 0; y < 10; ++y)
    for (int x = 10; x < 20; ++x) image.setPixelColor(x, y, Qt::green);
  return png_bytes(image);
}

Div& placed(Cx& cx, ElementId id, float x, float y, float w, float h) {
  return cx.div().id(std::move(id)).absolute().left(x).top(y).w(w).h(h);
}

struct Pixel {
  const char* name;
  int x;
  int y;
  QColor expected;
  int tolerance = 0;
};

TEST(Paint, DrawsBoxesBordersShadowsAndClips) {
  MemoryAssets assets;
  assets.add("images/square.svg",
             "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
             "<rect width='10' height='10' fill='#0000ff'/></svg>");
  assets.add("images/rg.png", red_green_png());
  TestWindow window({400, 400});
  window.set_assets(&assets);
  window.set_render([](Cx& cx) -> Element& {
    return cx.div()
        .id("root")
        .size_full()
        .relative()
        .child(placed(cx, "rounded", 10, 10, 100, 60).bg(hex(0xff0000)).rounded(12))
        .child(placed(cx, "sidebar", 150, 10, 100, 60)
                   .bg(hex(0xffffff))
                   .border_r(1)
                   .border_color(hex(0xe5e5e5)))
        .child(placed(cx, "toast", 10, 120, 100, 50).bg(hex(0xffffff)).shadow(large_shadow))
        .child(placed(cx, "faded", 150, 120, 40, 40)
                   .opacity(0.5f)
                   .child(cx.div().size_full().bg(hex(0x000000)).opacity(0.5f)))
        .child(placed(cx, "clip", 250, 120, 60, 60)
                   .rounded(20)
                   .overflow_hidden()
                   .child(cx.div().size_full().bg(hex(0x00ff00))))
        .child(placed(cx, "icon", 330, 120, 0, 0).child(cx.svg("images/square.svg", 20, 20)))
        .child(placed(cx, "cover", 10, 250, 100, 100)
                   .child(cx.img("images/rg.png").fit(ObjectFit::Cover).size_full()))
        .child(placed(cx, "contain", 150, 250, 100, 100)
                   .child(cx.img("images/rg.png").fit(ObjectFit::Contain).size_full()));
  });
  const QImage image = window.render();

  const Pixel pixels[] = {
      {"a rounded corner stays transparent", 10, 10, QColor(0, 0, 0, 0)},
      {"inside the rounded box", 60, 40, QColor(255, 0, 0)},
      {"the 1 px right border in its colour", 249, 40, QColor(0xe5, 0xe5, 0xe5)},
      {"left of the border the background", 248, 40, QColor(255, 255, 255)},
      {"no border on the left", 150, 40, QColor(255, 255, 255)},
      {"far from the shadow", 60, 230, QColor(0, 0, 0, 0)},
      {"opacity multiplies down: 0.5 x 0.5 of black", 170, 140, QColor(0, 0, 0, 64), 2},
      {"a rounded clip cuts the child's corner", 251, 121, QColor(0, 0, 0, 0)},
      {"inside the clip the child shows", 280, 150, QColor(0, 255, 0)},
      {"the SVG drawn at its size", 340, 130, QColor(0, 0, 255)},
      {"outside the SVG nothing", 352, 130, QColor(0, 0, 0, 0)},
      {"cover fills the box: red left", 25, 300, QColor(255, 0, 0)},
      {"cover fills the box: green right", 95, 300, QColor(0, 255, 0)},
      {"contain leaves bands", 200, 255, QColor(0, 0, 0, 0)},
      {"contain shows the whole image", 160, 300, QColor(255, 0, 0)},
  };
  for (const Pixel& p : pixels) {
    SCOPED_TRACE(p.name);
    const QColor got = image.pixelColor(p.x, p.y);
    EXPECT_NEAR(got.red(), p.expected.red(), p.tolerance);
    EXPECT_NEAR(got.green(), p.expected.green(), p.tolerance);
    EXPECT_NEAR(got.blue(), p.expected.blue(), p.tolerance);
    EXPECT_NEAR(got.alpha(), p.expected.alpha(), p.tolerance);
  }

  // The shadow falls below the box: dark and strongest near the bottom edge, fading out.
  const int near = image.pixelColor(60, 174).alpha();
  const int farther = image.pixelColor(60, 186).alpha();
  EXPECT_GT(near, 10);
  EXPECT_GT(near, farther);
  EXPECT_EQ(image.pixelColor(60, 174).red(), 0);
}

TEST(Paint, DrawsTextInItsColourAndRefinementsWithoutRebuilding) {
  TestWindow window({200, 100});
  int renders = 0;
  window.set_render([&](Cx& cx) -> Element& {
    ++renders;
    return cx.div()
        .id("root")
        .size_full()
        .bg(hex(0xffffff))
        .child(cx.div()
                   .id("button")
                   .size(200, 50)
                   .text_size(25)
                   .text_color(hex(0x000000))
                   .hover({.background = hex(0x0000ff), .text_color = hex(0xffffff)})
                   .child(cx.text("Hello")));
  });
  auto count = [](const QImage& image, auto&& pick) {
    int n = 0;
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 200; ++x) n += pick(image.pixelColor(x, y)) ? 1 : 0;
    return n;
  };
  const QImage plain = window.render();
  EXPECT_GT(count(plain, [](QColor c) { return c.red() < 80 && c.blue() < 80; }), 20);
  window.mouse_move({100, 25});
  const QImage hovered = window.render();
  EXPECT_EQ(hovered.pixelColor(2, 2), QColor(0, 0, 255));
  EXPECT_GT(count(hovered, [](QColor c) { return c.red() > 200 && c.blue() > 200; }), 20);
  EXPECT_EQ(renders, 1);  // hover repaints, it does not rebuild
}

}  // namespace
}  // namespace uikit
