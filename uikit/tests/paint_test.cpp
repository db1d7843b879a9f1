#include <gtest/gtest.h>

#include <QImage>
#include <functional>

#include "uikit/assets.hpp"
#include "uikit/http.hpp"
#include "uikit/image.hpp"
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

// One-pixel black and white columns show any resampling: drawn 1:1 they stay pure.
std::string stripes_png(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixelColor(x, y, x % 2 ? Qt::white : Qt::black);
  return png_bytes(image);
}

// A remote image in a box at fractional coordinates is drawn in the box rounded to whole
// pixels, from its texture at 1:1: every column pure, the box's edges where they round to.
TEST(Paint, RemoteImagesAreDrawnOneToOneInTheirBoxRoundedToWholePixels) {
  ensure_test_application();
  FakeHttp http{HttpResponse{.status = 200, .body = stripes_png(20, 10)}};
  ManualExecutor ui;
  ImageCache images(&http, nullptr, ui, inline_runner());
  TestWindow window({100, 60});
  set_image_cache(window, &images);
  window.set_render([](Cx& cx) -> Element& {
    return cx.div()
        .id("root")
        .size_full()
        .relative()
        .bg(hex(0x0000ff))
        .child(placed(cx, "plain", 10.5f, 5.25f, 20, 10)
                   .child(cx.img("https://img.example/stripes.png").size_full()))
        .child(placed(cx, "rounded", 50.25f, 30.6f, 20, 10)
                   .child(cx.img("https://img.example/stripes.png").size_full().rounded(4)));
  });
  window.layout();
  ui.run_pending();
  const QImage image = window.render();
  set_image_cache(window, nullptr);

  struct Row {
    const char* name;
    int left, top;  // where the box rounds to
  };
  for (const Row& row : {Row{"plain", 11, 5}, Row{"rounded", 50, 31}}) {
    SCOPED_TRACE(row.name);
    const bool rounded = std::string(row.name) == "rounded";
    for (int y = row.top + 4; y < row.top + 6; ++y) {  // clear of the rounded corners
      for (int x = row.left; x < row.left + 20; ++x) {
        const QColor expected = (x - row.left) % 2 ? Qt::white : Qt::black;
        ASSERT_EQ(image.pixelColor(x, y), expected) << x << "," << y;
      }
      EXPECT_EQ(image.pixelColor(row.left - 1, y), QColor(0, 0, 255)) << "left of the box";
      EXPECT_EQ(image.pixelColor(row.left + 20, y), QColor(0, 0, 255)) << "right of the box";
    }
    EXPECT_EQ(image.pixelColor(row.left, row.top - 1), QColor(0, 0, 255)) << "above the box";
    EXPECT_EQ(image.pixelColor(row.left, row.top + 10), QColor(0, 0, 255)) << "below the box";
    if (rounded) {
      EXPECT_EQ(image.pixelColor(row.left, row.top), QColor(0, 0, 255)) << "a corner cut away";
    } else {
      EXPECT_EQ(image.pixelColor(row.left, row.top), QColor(Qt::black));
    }
  }
}

}  // namespace
}  // namespace uikit
