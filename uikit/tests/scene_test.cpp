/*
 * Lays out one window with many kinds of element, renders it to an image and checks it by sampling
 * pixels and clicking. Pictures come from memory, through MemoryAssets and FakeHttp, and the image
 * cache hands its results back on a ManualExecutor, so nothing depends on a network or on real
 * time. The order of steps matters: the first layout asks for the remote picture, the executor
 * then runs the pending work, and a second layout takes up the result before the window is
 * rendered.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>

#include "uikit/animation.hpp"
#include "uikit/assets.hpp"
#include "uikit/http.hpp"
#include "uikit/image.hpp"
#include "uikit/test_support.hpp"
#include "uikit/test_window.hpp"

namespace uikit {
namespace {

using namespace std::chrono_literals;

// The pixel check on the menu spells this colour out as 0x20, 0x50, 0xd0, so the two must change
// together.
constexpr Rgba menu_blue = hex(0x2050d0);
constexpr Rgba sibling_orange = hex(0xff8000);

// One scene with every element kind: boxes with borders, radii and shadows, text, an SVG, an
// asset bitmap, a remote image, a text input, a scroll area with its scrollbar, an anchored
// menu deferred above a later sibling, an animated spinner and an empty element.
struct Scene {
  // These members outlast a frame, while render builds its elements anew on each call, so text,
  // scroll position and click counts are kept here. The click handlers capture this, so the Scene
  // must stay alive and in place while the window can still call them.
  TextInput search{"Search"};
  ScrollHandle scroll;
  int menu_clicks = 0;
  int sibling_clicks = 0;

  Element& render(Cx& cx) {
    Div& root = cx.div()
                    .id("root")
                    .size(640, 420)
                    .bg(hex(0xf4f4f6))
                    .p(20)
                    .flex_col()
                    .gap(14)
                    .font_family("Lato")
                    .text_size(13)
                    .text_color(hex(0x222222));
    root.child(cx.text("Every element kind").id("title").text_size(25).font_weight(900));

    Div& row = cx.div().flex_row().gap(14).items_center();
    row.child(cx.svg("images/square.svg", 24, 24).id("svg"));
    row.child(cx.img("images/icon.png").id("bitmap").size(48, 48).rounded(8));
    row.child(cx.img("https://img.example/photo.jpg")
                  .id("remote")
                  .size(96, 48)
                  .fit(ObjectFit::Cover)
                  .rounded(4));
    Div& field = cx.div()
                     .id("field")
                     .w(200)
                     .h(28)
                     .px(8)
                     .bg(hex(0xffffff))
                     .border(1)
                     .border_color(hex(0xbebfc3))
                     .rounded(4)
                     .flex_row()
                     .items_center();
    field.child(cx.input_view(search));
    row.child(field);
    Div& spinner = cx.div().size(24, 24).rounded(9999).bg(hex(0x0076ff));
    // As p goes from 0 to 1 the opacity goes from 0.35 to 1, so the spinner never vanishes; at p =
    // 0.5 it is 0.35 + 0.325 = 0.675.
    row.child(animated(cx, spinner, "spinner", Animation::repeating(4s),
                       [](Cx&, Div& d, float p) { d.opacity(0.35f + 0.65f * p); }));
    row.child(cx.empty());
    root.child(row);

    Div& list = cx.div()
                    .id("list")
                    .h(120)
                    .w(300)
                    .bg(hex(0xffffff))
                    .overflow_y_scroll()
                    .track_scroll(scroll)
                    .shadow({BoxShadow{{0, 10}, 15, -3, hex(0x000000, 0.1f)},
                             BoxShadow{{0, 4}, 6, -4, hex(0x000000, 0.1f)}});
    // Eight rows of 30 ask for 240 in a list 120 high, so there is something to scroll.
    for (int i = 0; i < 8; ++i) {
      list.child(cx.div()
                     .h(30)
                     .px(10)
                     .border_b(1)
                     .border_color(hex(0xe6e6e6))
                     .child(cx.text("Row " + std::to_string(i))));
    }
    // The bar and the list are tied together by the shared handle, which the list received through
    // track_scroll.
    list.child(cx.scrollbar(scroll).id("bar"));
    root.child(list);

    // The menu hangs from its host; the sibling that follows is drawn later but lies beneath.
    Div& host = cx.div()
                    .id("menu-host")
                    .w(120)
                    .h(24)
                    .bg(hex(0xdddddd))
                    .rounded(4)
                    .child(cx.text("Collections"));
    Div& menu = cx.div().id("menu").w(160).h(80).bg(menu_blue).rounded(4).on_click(
        [this](const ClickEvent&, EventCx& e) {
          ++menu_clicks;
          e.stop_propagation();
        });
    // The offset of 24 is the host's height, so the menu starts at its lower edge. At 80 high it
    // reaches past the gap of 14 and over the sibling, which the overlap checks rely on.
    host.child(cx.deferred(cx.anchored().offset({0, 24}).switch_anchor().child(menu), 1));
    root.child(host);
    root.child(cx.div()
                   .id("sibling")
                   .w(300)
                   .h(60)
                   .bg(sibling_orange)
                   .on_click([this](const ClickEvent&, EventCx&) { ++sibling_clicks; }));
    return root;
  }
};

TEST(Scene, RendersEveryElementKindAndDefersTheMenuAboveLaterSiblings) {
  ensure_test_application();
  MemoryAssets assets;
  assets.add("images/square.svg",
             "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
             "<rect width='10' height='10' fill='#8000ff'/></svg>");
  // One flat colour keeps the sampled pixel the same although the 68 x 68 picture is scaled down
  // to 48 x 48.
  assets.add("images/icon.png", png(68, 68, QColor(200, 40, 40)));
  // Answers at once with a green picture.
  FakeHttp http{HttpResponse{.status = 200, .body = png(64, 32, QColor(0, 160, 0))}};
  ManualExecutor ui;
  // Holds pointers to the HTTP client and the assets, so it is declared after them and destroyed
  // before them.
  ImageCache images(&http, &assets, ui, inline_runner());

  TestWindow window({640, 420});
  window.set_assets(&assets);
  // Cache and executor have to be in place before the first layout, which is when the scene first
  // asks for its images.
  set_image_cache(window, &images);
  set_executor(window, ui);
  Scene scene;
  scene.search.set_text("mountains");
  window.set_render([&](Cx& cx) -> Element& { return scene.render(cx); });
  window.layout();
  ui.run_pending();  // the remote image's decode hands back
  // Moves the executor's time on by half of the spinner's 4 s period without any real waiting.
  ui.advance(2s);
  window.layout();

  const QImage image = window.render();
  // Saved next to the test binary before the pixel checks, so the picture is there to look at when
  // one of them fails.
  const QString path = QDir(QCoreApplication::applicationDirPath()).filePath("uikit-scene.png");
  ASSERT_TRUE(image.save(path, "PNG")) << path.toStdString();
  std::printf("scene written to %s\n", path.toStdString().c_str());

  // Gives the middle of an element in whole pixels: a left edge of 20 and a width of 48 give 44.
  // The result of bounds is dereferenced at once, so the id must be present in the latest layout.
  auto center = [&](const char* id) {
    const Bounds b = *window.bounds({id});
    return QPoint(static_cast<int>(b.left() + b.size.width / 2),
                  static_cast<int>(b.top() + b.size.height / 2));
  };
  EXPECT_EQ(image.pixelColor(center("remote")), QColor(0, 160, 0)) << "the remote image";
  EXPECT_EQ(image.pixelColor(center("bitmap")), QColor(200, 40, 40)) << "the asset bitmap";
  // The expected value is the SVG's own fill, #8000ff, with 0x80 = 128.
  EXPECT_EQ(image.pixelColor(center("svg")), QColor(128, 0, 255)) << "the SVG";

  // Where the menu overlaps the later sibling, the menu is drawn and hit.
  const Bounds menu = *window.bounds({"menu"});
  const Bounds sibling = *window.bounds({"sibling"});
  const Bounds overlap = intersect(menu, sibling);
  // Without an overlap the checks below would prove nothing about stacking, so the test stops here
  // and prints the element tree.
  ASSERT_GT(overlap.size.height, 0) << window.dump_tree();
  // Five in from the corner clears the menu's corner radius of 4.
  const Point inside{overlap.left() + 5, overlap.top() + 5};
  EXPECT_EQ(image.pixelColor(QPoint(static_cast<int>(inside.x), static_cast<int>(inside.y))),
            QColor(0x20, 0x50, 0xd0));
  window.click(inside);
  EXPECT_EQ(scene.menu_clicks, 1);
  EXPECT_EQ(scene.sibling_clicks, 0);
  // The sibling is 300 wide and the menu 160, so this corner lies clear of the menu and the click
  // must reach the sibling.
  window.click(Point{sibling.right() - 5, sibling.bottom() - 5});
  EXPECT_EQ(scene.sibling_clicks, 1);
}

}  // namespace
}  // namespace uikit
