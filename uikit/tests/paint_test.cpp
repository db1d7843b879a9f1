/*
 * Builds small element trees in a TestWindow, paints them, and checks either the pixels of the
 * resulting QImage or the fills and images that a recording paint device received. The render
 * callbacks capture local variables by reference, so a test switches variant by changing a
 * variable, calling notify() and then laying out or rendering again. Tests with remote images lay
 * out first, deliver the response through the manual executor, and only then paint. The test of
 * bitmaps decoded ahead also coordinates threads through an asset source that can hold a load, and
 * it ends with a stop that stays in force.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "uikit/assets.hpp"
#include "uikit/http.hpp"
#include "uikit/image.hpp"
#include "uikit/test_support.hpp"
#include "uikit/test_window.hpp"

namespace uikit {
namespace {

// Both layers are black at a tenth of full opacity and shifted down, by 10 and 4 pixels, which is
// why the test looks for them under the box's bottom edge.
const std::vector<BoxShadow> large_shadow = {{{0, 10}, 15, -3, hex(0x000000, 0.1f)},
                                             {{0, 4}, 6, -4, hex(0x000000, 0.1f)}};

// 20 x 10: red on the left half, green on the right.
std::string red_green_png() {
  // ARGB32 stores a value per channel, so the pure red and green come back exactly and the samples
  // taken from the drawn image can be compared without tolerance.
  QImage image(20, 10, QImage::Format_ARGB32);
  image.fill(Qt::red);
  for (int y = 0; y < 10; ++y)
    for (int x = 10; x < 20; ++x) image.setPixelColor(x, y, Qt::green);
  return png_bytes(image);
}

// The box is taken out of the flow, so x and y are window coordinates as long as the parent is a
// full-size relative() root without padding, as it is for the callers here. The pixel positions in
// the tests are worked out from these numbers.
Div& placed(Cx& cx, ElementId id, float x, float y, float w, float h) {
  return cx.div().id(std::move(id)).absolute().left(x).top(y).w(w).h(h);
}

struct Pixel {
  const char* name;
  int x;
  int y;
  QColor expected;
  // The largest difference allowed in each channel, alpha included. Zero asks for the exact
  // colour, and only a blended sample needs more.
  int tolerance = 0;
};

TEST(Paint, DrawsBoxesBordersShadowsAndClips) {
  // Declared before the window, which is given a pointer to it, so that it is destroyed after the
  // window.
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

  // Each position follows from the boxes above. The sidebar covers columns 150 to 249, so its 1 px
  // right border is column 249. Half of half opacity is 0.25 x 255, about 64. The 20 x 10 picture
  // under Cover is scaled by 10 to 200 x 100 and loses 50 pixels on each side, so red meets green
  // at x = 60. Under Contain it is scaled by 5 to 100 x 50 and lies between y = 275 and 325, so y
  // = 255 is in the empty band.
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
    // Adds the sample's name to a failure message, since the four checks below look the same for
    // every sample.
    SCOPED_TRACE(p.name);
    const QColor got = image.pixelColor(p.x, p.y);
    EXPECT_NEAR(got.red(), p.expected.red(), p.tolerance);
    EXPECT_NEAR(got.green(), p.expected.green(), p.tolerance);
    EXPECT_NEAR(got.blue(), p.expected.blue(), p.tolerance);
    EXPECT_NEAR(got.alpha(), p.expected.alpha(), p.tolerance);
  }

  // The shadow falls below the box: dark and strongest near the bottom edge, fading out.
  const int near = image.pixelColor(60, 174).alpha();
  // The box ends at y = 170, so the two samples lie 4 and 16 pixels below it.
  const int farther = image.pixelColor(60, 186).alpha();
  EXPECT_GT(near, 10);
  EXPECT_GT(near, farther);
  // The shadow is black, so the colour stays black however faint the alpha is.
  EXPECT_EQ(image.pixelColor(60, 174).red(), 0);
}

// Runs in their own colour flow as one paragraph: the lines break where the width runs out,
// as the same words in one text do, and no line starts with the space before it.
TEST(Paint, RunsOfTextFlowAsOneParagraph) {
  TestWindow window({300, 200});
  const std::string before = "Are you sure you want to ";
  const std::string name = "remove Trips";
  const std::string after = " and all of it?";
  // Read by the render callback each time it builds the tree: true gives three runs, false the
  // same words joined into one text.
  bool runs = true;
  window.set_render([&](Cx& cx) -> Element& {
    // The middle value of a run is its weight, and 0 leaves it at the paragraph's own, so only the
    // colour sets the name apart here.
    Text& text = runs ? cx.text_runs({{before}, {name, 0, hex(0xff0000)}, {after}})
                      : cx.text(before + name + after);
    return cx.div()
        .id("root")
        .size_full()
        .bg(hex(0xffffff))
        .text_size(20)
        .text_color(hex(0x000000))
        .child(cx.div().w(200).child(text.id("question")));
  });
  const QImage image = window.render();
  const Bounds paragraph = *window.bounds({"root", "question"});
  // The test counts 30 pixels as one line of this 20 pixel text. The scan below uses the same 30
  // to find a line's rows, which works because the paragraph starts at the top of the window.
  const int lines = static_cast<int>(paragraph.size.height / 30);
  ASSERT_GE(lines, 2) << "the paragraph wraps";
  runs = false;
  // Changing the captured flag alone rebuilds nothing; notify() makes the next layout call the
  // callback again. The image was taken before this, so the ink checks below still look at the
  // version with runs.
  window.notify();
  window.layout();
  EXPECT_EQ(window.bounds({"root", "question"})->size.height, paragraph.size.height)
      << "as many lines as the words in one text";

  int red = 0;
  // The leftmost ink of each line. It starts at the window's width, so a line without ink keeps
  // 300 and fails the comparison at the end.
  std::vector<int> first_ink(static_cast<std::size_t>(lines), 300);
  for (int line = 0; line < lines; ++line) {
    for (int y = line * 30; y < line * 30 + 30; ++y) {
      for (int x = 0; x < 300; ++x) {
        const QColor c = image.pixelColor(x, y);
        // White has a high green value and black a low red one, so neither the background nor the
        // other runs are counted.
        if (c.red() > 200 && c.green() < 80) ++red;
        // Pure red has a lightness of about 127, so the coloured name counts as ink just as the
        // black words do, wherever the line breaks fall.
        if (c.lightness() < 160) first_ink[line] = std::min(first_ink[line], x);
      }
    }
  }
  EXPECT_GT(red, 20) << "the name in its own colour";
  for (int line = 1; line < lines; ++line) {
    SCOPED_TRACE(line);
    // The allowance of 2 pixels is for letters whose ink starts at slightly different distances
    // from the left edge.
    EXPECT_LE(first_ink[line], first_ink[0] + 2) << "a line starts with a space";
  }
}

// A text cut with an ellipsis keeps to one line and paints nothing beyond its box, beside a
// sibling that keeps its width; one that fits is drawn whole.
TEST(Paint, AnEllipsisKeepsATextToOneLineInsideItsBox) {
  struct Row {
    const char* name;
    std::string text;
    bool cut;
  };
  // The piece is 14 characters long, so the loop ends at 143 pieces, 2002 characters, far more
  // than the row can show.
  std::string long_text;
  while (long_text.size() < 2000) long_text += "Long way home ";
  const Row rows[] = {
      {"fits", "Trip", false},
      {"a little too long", "Summer in the mountains", true},
      {"very long", long_text, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The window is wider than the 250 pixel row and higher than its 30 pixels, so text that ran
    // on or wrapped would leave ink where the scan can find it.
    TestWindow window({300, 100});
    window.set_render([&](Cx& cx) -> Element& {
      return cx.div()
          .id("root")
          .size_full()
          .bg(hex(0xffffff))
          .text_size(20)
          .line_height_px(30)
          .text_color(hex(0x000000))
          .child(cx.div()
                     .flex_row()
                     .w(250)
                     .h(30)
                     .child(cx.text(row.text).id("title").text_ellipsis())
                     .child(cx.div().id("button").w(50).h(30).shrink0().bg(hex(0xff0000))));
    });
    const QImage image = window.render();
    const Bounds title = *window.bounds({"title"});
    EXPECT_EQ(title.size.height, 30) << "one line";
    const Bounds button = *window.bounds({"button"});
    EXPECT_EQ(button.size.width, 50) << "the sibling keeps its width";
    // The button starts exactly where the title ends, whether the title was cut or is only as wide
    // as its words.
    EXPECT_EQ(button.left(), title.right());
    int beyond = 0, inked_end = 0, below = 0;
    for (int y = 0; y < 100; ++y) {
      for (int x = 0; x < 300; ++x) {
        const QColor c = image.pixelColor(x, y);
        // White and the button's red each have a channel at 160 or more, so what passes this line
        // is dark text. Pale edge pixels of the letters are skipped as well.
        if (c.red() >= 160 || c.green() >= 160 || c.blue() >= 160) continue;  // not the text's
        if (y >= 30) ++below;
        if (y < 30 && x >= static_cast<int>(title.right())) ++beyond;  // the red button's not
        // Looks at the last 12 pixels inside the title's box, where the ellipsis of a cut text has
        // to leave ink.
        if (y < 30 && x >= static_cast<int>(title.right()) - 12 && x < title.right()) ++inked_end;
      }
    }
    EXPECT_EQ(beyond, 0) << "ink past the box";
    EXPECT_EQ(below, 0) << "a second line";
    if (row.cut) {
      // The row is 250 wide and the button keeps its 50, which leaves the title 200.
      EXPECT_EQ(title.right(), 200);
      EXPECT_GT(inked_end, 0) << "no ellipsis at the box's end";
    } else {
      EXPECT_LT(title.right(), 100) << "as wide as the text";
    }
  }
}

// A run in its own weight is drawn in it: bolder than the same words in the paragraph's.
TEST(Paint, ARunInItsOwnWeightIsDrawnInIt) {
  TestWindow window({400, 60});
  int weight = 0;
  window.set_render([&](Cx& cx) -> Element& {
    return cx.div()
        .id("root")
        .size_full()
        .bg(hex(0xffffff))
        .text_size(30)
        .text_color(hex(0x000000))
        .child(cx.text_runs({{"Wide "}, {"WWWWWW", weight}}));
  });
  // Renders with the current value of weight and counts the dark pixels. The notify() is needed
  // because the tree from the previous call was built with the old weight.
  const auto ink = [&] {
    window.notify();
    const QImage image = window.render();
    int dark = 0;
    for (int y = 0; y < image.height(); ++y) {
      // The comparison adds 0 or 1 to the count.
      for (int x = 0; x < image.width(); ++x) dark += image.pixelColor(x, y).lightness() < 128;
    }
    return dark;
  };
  const int regular = ink();
  weight = 900;
  // Asks for more than a quarter extra ink: a count of 1000 at first would have to exceed 1250.
  // The word before the run is counted both times in the same weight, so the run has to make up
  // the whole difference.
  EXPECT_GT(ink(), regular * 5 / 4);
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
  // Counts only the button's 50 rows. The white root shows below them and would otherwise be taken
  // for the white text of the hovered state.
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
  // A point near the button's corner, clear of the letters, shows the hover background alone.
  EXPECT_EQ(hovered.pixelColor(2, 2), QColor(0, 0, 255));
  // The hover background has no red, so only the letters, now white, are high in both channels.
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
  // The cache is handed the address of the HTTP fake and the executor, so both are declared before
  // it. The window is given the cache's address and is declared after it.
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
  // The order matters: building the tree is what asks the cache for the pictures, run_pending()
  // delivers what came back, and the render after it can then draw them.
  window.layout();
  ui.run_pending();
  const QImage image = window.render();
  set_image_cache(window, nullptr);

  // The fractional coordinates round to the nearest whole pixel: 10.5 to 11, 5.25 to 5, 50.25 to
  // 50 and 30.6 to 31. The far edges round the same way, 30.5 to 31 for example, so the box stays
  // 20 x 10.
  struct Row {
    const char* name;
    int left, top;  // where the box rounds to
  };
  for (const Row& row : {Row{"plain", 11, 5}, Row{"rounded", 50, 31}}) {
    SCOPED_TRACE(row.name);
    const bool rounded = std::string(row.name) == "rounded";
    for (int y = row.top + 4; y < row.top + 6; ++y) {  // clear of the rounded corners
      for (int x = row.left; x < row.left + 20; ++x) {
        // Columns are counted from the box's left edge. A picture placed one pixel off would swap
        // black and white, and a resampled one would give greys.
        const QColor expected = (x - row.left) % 2 ? Qt::white : Qt::black;
        // Stops the test at the first wrong pixel instead of reporting every column.
        ASSERT_EQ(image.pixelColor(x, y), expected) << x << "," << y;
      }
      EXPECT_EQ(image.pixelColor(row.left - 1, y), QColor(0, 0, 255)) << "left of the box";
      EXPECT_EQ(image.pixelColor(row.left + 20, y), QColor(0, 0, 255)) << "right of the box";
    }
    // Together with the row below the box, this pins the height to exactly 10 pixels.
    EXPECT_EQ(image.pixelColor(row.left, row.top - 1), QColor(0, 0, 255)) << "above the box";
    EXPECT_EQ(image.pixelColor(row.left, row.top + 10), QColor(0, 0, 255)) << "below the box";
    if (rounded) {
      EXPECT_EQ(image.pixelColor(row.left, row.top), QColor(0, 0, 255)) << "a corner cut away";
    } else {
      EXPECT_EQ(image.pixelColor(row.left, row.top), QColor(Qt::black));
    }
  }
}

// A paint device that keeps the colour of every rectangle and path filled on it and the size
// of every image drawn on it, and draws nothing.
class FillRecorder final : public QPaintDevice {
 public:
  explicit FillRecorder(QSize size) : size_(size) {}
  // QPaintDevice declares this const yet wants a pointer to a modifiable engine, so engine_ is
  // mutable.
  QPaintEngine* paintEngine() const override { return &engine_; }
  const std::vector<QColor>& fills() const { return engine_.fills; }
  const std::vector<QSize>& images() const { return engine_.images; }  // as drawn, in pixels

 protected:
  // With a device pixel ratio of 1 one unit of the painter is one pixel, so recorded image sizes
  // can be compared directly with the size of a box.
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
      case PdmWidth:
        return size_.width();
      case PdmHeight:
        return size_.height();
      case PdmDepth:
        return 32;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY:
        return 96;
      case PdmDevicePixelRatio:
        return 1;
      // Qt reads the ratio as a whole number multiplied by a fixed scale. Returning the scale
      // itself therefore means a ratio of 1, in agreement with the case above.
      case PdmDevicePixelRatioScaled:
        return static_cast<int>(devicePixelRatioFScale());
      default:
        return QPaintDevice::metric(metric);
    }
  }

 private:
  class Engine final : public QPaintEngine {
   public:
    Engine() : QPaintEngine(AllFeatures) {}  // so that the painter hands every fill over as it is
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    // The draw calls receive only geometry. The brush arrives separately, when the painter reports
    // changed state, and has to be remembered for the fills that follow.
    void updateState(const QPaintEngineState& state) override {
      if (state.state() & DirtyBrush) brush_ = state.brush();
    }
    // One call can carry several rectangles, and each adds an entry, so the list counts shapes and
    // not calls.
    void drawRects(const QRectF*, int count) override {
      for (int i = 0; i < count; ++i) fills.push_back(brush_.color());
    }
    void drawPath(const QPainterPath&) override { fills.push_back(brush_.color()); }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage& image, const QRectF&,
                   Qt::ImageConversionFlags) override {
      // Keeps the size of the source image, not that of the rectangle it is drawn into. This is
      // what tells a picture already scaled to its box from the original bitmap.
      images.push_back(image.size());
    }
    void drawTextItem(const QPointF&, const QTextItem&) override {}
    Type type() const override { return User; }

    // Nothing empties these lists, so the tests take a new recorder for each paint they examine.
    std::vector<QColor> fills;
    std::vector<QSize> images;

   private:
    QBrush brush_;
  };
  QSize size_;
  mutable Engine engine_;
};

// RGB32 has no transparency, so every pixel is opaque. The colour grows by 4 per pixel and reaches
// 252 at index 63; both sides must stay at 64 or less, or the values leave the range 0 to 255.
// Larger pictures are scaled up from this one.
QImage opaque_picture(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixelColor(x, y, QColor(x * 4, y * 4, 128));
  return image;
}

// A card as the grid builds it (its placeholder colour under a picture that covers it, inside
// an opaque border) at fractional places. Its background is filled only where something of it
// could show; either way the window looks the same to the pixel, at one and two device pixels
// a pixel.
TEST(Paint, ABackgroundUnderAnOpaquePictureThatCoversItIsNotFilled) {
  ensure_test_application();
  // Red without any blue or green is used for nothing else in this test, so a red fill in the
  // recording can only be the card's background.
  constexpr Rgba placeholder = hex(0xff0000);
  QImage translucent(40, 30, QImage::Format_ARGB32);
  translucent.fill(QColor(0, 255, 0, 128));
  FakeHttp http;
  ManualExecutor ui;
  ImageCache images(&http, nullptr, ui, inline_runner());
  // One variation of the card. The defaults describe the case in which the fill can be left out,
  // an opaque picture that has loaded and an unchanged card, so that each row names only what it
  // does differently.
  struct Row {
    const char* name;
    // Whether the recorder should see the placeholder colour being filled.
    bool filled;
    std::string picture = png_bytes(opaque_picture(40, 30));
    std::function<void(Div& card, Img& picture)> change = [](Div&, Img&) {};
    bool loaded = true;
  };
  const Row rows[] = {
      {.name = "an opaque picture covers it", .filled = false},
      {.name = "the picture has not come yet", .filled = true, .loaded = false},
      {.name = "the picture has see-through pixels",
       .filled = true,
       .picture = png_bytes(translucent)},
      {.name = "the picture is fitted inside",
       .filled = true,
       .change = [](Div&, Img& picture) { picture.fit(ObjectFit::Contain); }},
      {.name = "the picture is narrower than the box",
       .filled = true,
       .change = [](Div&, Img& picture) { picture.w_pct(80); }},
      {.name = "the picture is faded",
       .filled = true,
       .change = [](Div&, Img& picture) { picture.opacity(0.8f); }},
      {.name = "the picture's corners are cut",
       .filled = true,
       .change = [](Div&, Img& picture) { picture.rounded(6); }},
      {.name = "the card is faded",
       .filled = true,
       .change = [](Div& card, Img&) { card.opacity(0.5f); }},
      {.name = "the card's corners are rounded",
       .filled = true,
       .change = [](Div& card, Img&) { card.rounded(6); }},
      {.name = "the border lets the background through",
       .filled = true,
       .change = [](Div& card, Img&) { card.border_color(hex(0x0000ff, 0.5f)); }},
  };
  int row_index = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // All rows share one image cache, so each needs its own URL. With a common one the row whose
    // picture has not come yet would find the picture of an earlier row.
    const std::string url = "https://img.example/" + std::to_string(row_index++) + ".png";
    bool reference = false;  // an empty first child: the picture is not first, the fill stays
    TestWindow window({120, 80});
    set_image_cache(window, &images);
    window.set_render([&](Cx& cx) -> Element& {
      Img& picture = cx.img(url).size_full().fit(ObjectFit::Cover);
      Div& card = placed(cx, "card", 10.3f, 5.6f, 61.7f, 40.45f)
                      .border(3)
                      .border_color(hex(0x0000ff))
                      .bg(placeholder)
                      .overflow_hidden();
      if (reference) card.child(cx.div());
      card.child(picture);
      // Runs after the usual settings, so that a row can override them, such as Contain in place
      // of Cover. The box is wider in shape than the 40 x 30 picture, so Contain leaves strips at
      // the sides where the background shows.
      row.change(card, picture);
      return cx.div().id("root").size_full().relative().bg(hex(0xffffff)).child(card);
    });
    window.layout();
    if (row.loaded) {
      http.answer(url, 200, row.picture);
      ui.run_pending();
      // Without this check a picture that failed to load would leave the background filled and let
      // the rows that expect a fill pass for the wrong reason.
      ASSERT_EQ(images.find(image_source(url))->state, LoadState::Loaded);
    }

    FillRecorder recorder(QSize(120, 80));
    {
      // The inner block ends the painter before the recording is read.
      QPainter painter(&recorder);
      window.paint(painter);
    }
    const auto& fills = recorder.fills();
    const bool filled = std::any_of(fills.begin(), fills.end(), [](const QColor& color) {
      // rgb() leaves out the alpha, so the placeholder is also recognised when the faded card
      // fills it half transparent.
      return color.rgb() == QColor(255, 0, 0).rgb();
    });
    EXPECT_EQ(filled, row.filled);

    for (const float ratio : {1.f, 2.f}) {
      SCOPED_TRACE(ratio);
      // The previous ratio left this set to true, so it is reset before the picture is rendered
      // without the extra child.
      reference = false;
      window.notify();
      const QImage painted = window.render(ratio);
      reference = true;
      window.notify();
      const QImage with_fill = window.render(ratio);
      // Compares whole images, which covers the card's fractional edges, where a missing fill
      // would show first.
      EXPECT_TRUE(painted == with_fill) << "the fill changed what shows";
    }
    set_image_cache(window, nullptr);
  }
}

// An embedded bitmap (the sign-in background) is scaled into its box when the box is new and
// copied from then on: the window shows the same pixels as scaling it on every paint, and what
// is drawn on the device is the picture of the box's size, not the bitmap.
TEST(Paint, AnEmbeddedBitmapIsScaledOncePerBoxAndCopiedAfter) {
  MemoryAssets assets;
  assets.add("images/picture.png", png_bytes(opaque_picture(64, 48)));
  // Kept in double precision for the reference drawing below and narrowed to float only for the
  // element's own coordinates.
  const QRectF box(10.3, 5.6, 61.7, 40.45);
  for (const ObjectFit fit : {ObjectFit::Cover, ObjectFit::Contain, ObjectFit::Fill}) {
    SCOPED_TRACE(static_cast<int>(fit));
    TestWindow window({120, 80});
    window.set_assets(&assets);
    window.set_render([&](Cx& cx) -> Element& {
      return cx.div()
          .id("root")
          .size_full()
          .relative()
          .bg(hex(0xffffff))
          .child(placed(cx, "box", static_cast<float>(box.left()), static_cast<float>(box.top()),
                        static_cast<float>(box.width()), static_cast<float>(box.height()))
                     .child(cx.img("images/picture.png").fit(fit).size_full()));
    });
    window.layout();
    // The first paint may do the scaling and the second finds it done, but both must hand the
    // device the same single image.
    for (int paint = 0; paint < 2; ++paint) {
      FillRecorder recorder(QSize(120, 80));
      QPainter painter(&recorder);
      window.paint(painter);
      painter.end();
      // The size is the same for the three fits, so it is the box that is drawn and not the fitted
      // bitmap. Contain, for example, scales by 40.45 / 48, about 0.84, and makes the bitmap only
      // about 54 pixels wide.
      EXPECT_THAT(recorder.images(), ::testing::ElementsAre(QSize(63, 42))) << "paint " << paint;
    }

    for (const float ratio : {1.f, 2.f}) {
      SCOPED_TRACE(ratio);
      // Scaling on every paint, as the painter does it.
      QImage expected(QSize(120, 80) * ratio, QImage::Format_ARGB32_Premultiplied);
      // Lets the painter below work in the window's coordinates at either ratio; at 2 the image
      // has 240 x 160 pixels.
      expected.setDevicePixelRatio(ratio);
      expected.fill(Qt::white);
      {
        const QImage bitmap = opaque_picture(64, 48);
        QRectF target = box;
        if (fit != ObjectFit::Fill) {
          const qreal sx = box.width() / 64, sy = box.height() / 48;
          // Cover takes the larger factor, 61.7 / 64 or about 0.96, which makes the bitmap about
          // 46.3 high in a box of 40.45. The clip set below removes the excess, half above and
          // half below.
          const qreal scale = fit == ObjectFit::Cover ? std::max(sx, sy) : std::min(sx, sy);
          target.setSize(QSizeF(64 * scale, 48 * scale));
          target.moveCenter(box.center());
        }
        QPainter painter(&expected);
        painter.setClipRect(box);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(target, bitmap);
      }
      // Each render starts from a newly built tree, so the second one also shows that the result
      // does not depend on the elements of the first.
      window.notify();
      const QImage first = window.render(ratio);
      window.notify();
      const QImage again = window.render(ratio);
      // QImage compares equal only between images of the same format, so the reference is
      // converted to the window's.
      EXPECT_TRUE(first == expected.convertToFormat(first.format()));
      EXPECT_TRUE(again == first);
    }
  }
}

// Assets that count their loads, and can hold a load until the test lets it go on.
class CountedAssets : public AssetSource {
 public:
  explicit CountedAssets(std::string picture) : picture_(std::move(picture)) {}
  // Returns the same bytes for any path. The span points into picture_, so it is valid only while
  // this object lives.
  std::optional<std::span<const std::byte>> load(std::string_view) const override {
    std::unique_lock held(lock_);
    // Counted on entry, before any waiting, so a held load is already included.
    ++loads_;
    entered_ = true;
    changed_.notify_all();
    // Waiting releases the lock, which lets loads() and let_go() run meanwhile. When nothing is
    // held the condition is already true and the call goes straight on.
    changed_.wait(held, [&] { return !holding_; });
    return std::as_bytes(std::span(picture_.data(), picture_.size()));
  }
  std::vector<std::string> list(std::string_view) const override { return {}; }
  int loads() const {
    const std::lock_guard held(lock_);
    return loads_;
  }
  // Must come before the load that is to be held; one that has already passed the wait is not
  // stopped. Each hold needs a let_go(), or the load waits for ever.
  void hold() {
    const std::lock_guard held(lock_);
    holding_ = true;
  }
  // Returns once any load has begun. The flag is never cleared, so this works for the first load
  // of an object only.
  void wait_until_entered() const {
    std::unique_lock held(lock_);
    changed_.wait(held, [&] { return entered_; });
  }
  void let_go() {
    const std::lock_guard held(lock_);
    holding_ = false;
    changed_.notify_all();
  }

 private:
  std::string picture_;
  mutable std::mutex lock_;
  mutable std::condition_variable changed_;
  mutable int loads_ = 0;
  mutable bool entered_ = false;
  bool holding_ = false;
};

std::string jpeg_bytes(const QImage& image, bool progressive = false) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "JPEG");
  writer.setQuality(95);
  writer.setProgressiveScanWrite(progressive);
  writer.write(image);
  return bytes.toStdString();
}

// A bitmap decoded ahead on another thread is the one the first paint draws: the same pixels as
// a paint that decodes it, and the asset is read once, whether the decode ended before the paint
// or the paint came while it ran. Decoded for the box that paint draws it into, it comes scaled
// into it (from a halved decode for a JPEG), and the paint scales nothing; for another box the
// paint decodes the whole bitmap itself. A decode asked for after the paint, after the stop, or
// of another source's asset at the same path gives the window nothing of its own.
TEST(Paint, ABitmapDecodedAheadIsTheOneTheFirstPaintDrawsAndIsReadOnce) {
  ensure_test_application();
  const std::string picture = png_bytes(opaque_picture(64, 48));
  const std::string other_picture = png_bytes(opaque_picture(32, 32));
  // At half size this JPEG is 80 x 60, exactly the small window at ratio 1.
  const std::string halvable_picture = jpeg_bytes(
      opaque_picture(64, 48).scaled(160, 120, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  static constexpr Size window_size{80, 60};
  // A window whose picture, and the JPEG halved for it, each take more than 2 MiB.
  const Size large_window{800, 660};
  // Half of 1600 x 1320 is the large window's 800 x 660. At four bytes a pixel that is 2,112,000
  // bytes, just above the 2,097,152 of 2 MiB, so making the window smaller could lose the case.
  const QImage large =
      opaque_picture(64, 48).scaled(1600, 1320, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  const std::string large_picture = jpeg_bytes(large);
  const std::string large_grey_picture =
      jpeg_bytes(large.convertToFormat(QImage::Format_Grayscale8));
  const std::string large_progressive_picture = jpeg_bytes(large, true);
  // Draws the picture over a whole new window at ratio 1 and returns the pixels. The tally is
  // copied out because the window it comes from ends with the call; callers that don't need it
  // pass null.
  const auto render = [&](const AssetSource& assets, const std::string& path, PaintTally* tally,
                          Size size) {
    TestWindow window(size);
    window.set_assets(&assets);
    window.set_render([&](Cx& cx) -> Element& {
      return cx.div().id("root").size_full().bg(hex(0xffffff)).child(
          cx.img(path).fit(ObjectFit::Cover).size_full());
    });
    window.layout();
    QImage painted = window.render(1.f);
    if (tally) *tally = window.last_paint();
    return painted;
  };
  // The picture fills the window, so its box has the window's size. Size, ratio and fit must all
  // agree with what render() above draws; the rows that change one of them expect the paint to do
  // its own work.
  const BitmapBox the_paints_box{.size = window_size, .ratio = 1, .fit = ObjectFit::Cover};

  enum class Ahead { BeforeThePaint, WhileThePaintWaits, AfterThePaint, ByAnotherSource, AfterTheStop };
  struct Row {
    const char* name;
    Ahead ahead;
    int loads;  // of the window's own source
    // A bitmap decoded ahead without a box is still whole, so the paint scales it once. Only a
    // decode for the right box brings this to 0.
    int scaled_by_the_paint = 1;
    std::optional<BitmapBox> box = std::nullopt;
    const std::string* picture = nullptr;  // the PNG when none
    int tolerance = 0;                     // per channel, against the paint's own scaling
    Size window = window_size;
  };
  // The values follow the order of the fields. Where the box does not match, 2 loads are expected:
  // one by the decode ahead and one by the paint, which cannot use its result.
  const Row rows[] = {
      {"decoded before the paint", Ahead::BeforeThePaint, 1},
      {"the paint comes while it decodes", Ahead::WhileThePaintWaits, 1},
      {"decoded for the paint's box", Ahead::BeforeThePaint, 1, 0, the_paints_box},
      {"the paint comes while it decodes for its box", Ahead::WhileThePaintWaits, 1, 0,
       the_paints_box},
      {"a JPEG halved for the paint's box", Ahead::BeforeThePaint, 1, 0, the_paints_box,
       &halvable_picture, 6},
      {"a large JPEG halved for a large window", Ahead::BeforeThePaint, 1, 0,
       BitmapBox{.size = large_window, .ratio = 1, .fit = ObjectFit::Cover}, &large_picture, 6,
       large_window},
      {"a large window's paint comes while its JPEG decodes", Ahead::WhileThePaintWaits, 1, 0,
       BitmapBox{.size = large_window, .ratio = 1, .fit = ObjectFit::Cover}, &large_picture, 6,
       large_window},
      {"a large grey JPEG halved for a large window", Ahead::BeforeThePaint, 1, 0,
       BitmapBox{.size = large_window, .ratio = 1, .fit = ObjectFit::Cover}, &large_grey_picture,
       6, large_window},
      {"a large progressive JPEG halved for a large window", Ahead::BeforeThePaint, 1, 0,
       BitmapBox{.size = large_window, .ratio = 1, .fit = ObjectFit::Cover},
       &large_progressive_picture, 6, large_window},
      {"decoded for a larger box", Ahead::BeforeThePaint, 2, 1,
       BitmapBox{.size = {100, 70}, .ratio = 1, .fit = ObjectFit::Cover}},
      {"decoded for the box at another ratio", Ahead::BeforeThePaint, 2, 1,
       BitmapBox{.size = window_size, .ratio = 2, .fit = ObjectFit::Cover}},
      {"decoded for the box fitted otherwise", Ahead::BeforeThePaint, 2, 1,
       BitmapBox{.size = window_size, .ratio = 1, .fit = ObjectFit::Contain}},
      {"asked for after the paint", Ahead::AfterThePaint, 1},
      {"another source's asset at the same path", Ahead::ByAnotherSource, 1},
      {"asked for after the stop", Ahead::AfterTheStop, 1},  // the stop lasts: last row
  };
  int row_number = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string& bytes = row.picture ? *row.picture : picture;
    MemoryAssets plain;
    plain.add("images/plain", bytes);
    // The yardstick is a paint that decodes the same bytes by itself, in a window of the same
    // size.
    const QImage expected = render(plain, "images/plain", nullptr, row.window);
    // A path for each row alone, so that a bitmap decoded for an earlier row cannot be taken for
    // this one's.
    const std::string path = "images/ahead-" + std::to_string(row_number++);
    CountedAssets assets(bytes);
    // Its 32 x 32 picture differs from the window's, so using it by mistake would show in the
    // pixels. Its loads are not part of the count checked below.
    CountedAssets other(other_picture);
    QImage painted;
    PaintTally tally;
    switch (row.ahead) {
      case Ahead::BeforeThePaint:
        // Joined at once: the decode runs on another thread but has ended before the paint starts.
        std::thread([&] { decode_bitmap_ahead(assets, path, row.box); }).join();
        painted = render(assets, path, &tally, row.window);
        break;
      case Ahead::WhileThePaintWaits: {
        // The load is held before the thread starts and the test waits until it is inside, so the
        // decode is certainly under way when the paint begins.
        assets.hold();
        std::thread decoding([&] { decode_bitmap_ahead(assets, path, row.box); });
        assets.wait_until_entered();
        // The release needs a thread of its own because this one is busy in render(), which may be
        // waiting for the held decode.
        std::thread releasing([&] {
          // Gives the paint time to arrive while the load is held. Should the paint be later than
          // that, the expected results are the same, but the row then repeats the case of a
          // finished decode.
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          assets.let_go();
        });
        painted = render(assets, path, &tally, row.window);
        // Both threads use locals of this iteration by reference, so they must end before the
        // iteration does.
        decoding.join();
        releasing.join();
        break;
      }
      case Ahead::AfterThePaint:
        painted = render(assets, path, &tally, row.window);
        // The expected count of 1 is the paint's own load, so this late request must not read the
        // asset again.
        decode_bitmap_ahead(assets, path);
        break;
      case Ahead::ByAnotherSource:
        decode_bitmap_ahead(other, path);
        painted = render(assets, path, &tally, row.window);
        break;
      case Ahead::AfterTheStop:
        stop_decoding_ahead();
        decode_bitmap_ahead(assets, path);
        // Checked before the paint, whose own load then makes up the 1 that the row expects.
        EXPECT_EQ(assets.loads(), 0) << "nothing is decoded after the stop";
        painted = render(assets, path, &tally, row.window);
        break;
    }
    // The loop below takes its bounds from one image and reads both, so a difference in size has
    // to stop the test here.
    ASSERT_EQ(painted.size(), expected.size());
    int worst = 0;
    for (int y = 0; y < painted.height(); ++y) {
      for (int x = 0; x < painted.width(); ++x) {
        const QRgb a = painted.pixel(x, y), b = expected.pixel(x, y);
        // Keeps the largest difference in any colour channel, so a row with a tolerance of 0
        // demands equal colours in every pixel.
        worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                          std::abs(qBlue(a) - qBlue(b))});
      }
    }
    EXPECT_LE(worst, row.tolerance);
    EXPECT_EQ(assets.loads(), row.loads);
    EXPECT_EQ(tally.bitmaps_scaled, row.scaled_by_the_paint);
  }
}

}  // namespace
}  // namespace uikit
