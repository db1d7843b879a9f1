/*
 * Draws the widget builders together on one sheet, once for each theme, saves the picture next to
 * the test program and compares chosen pixels with the palette. The sheet gives its elements ids,
 * and the test asks the window for the bounds of those ids to find the points to sample. Time is
 * moved by hand, so the animated toasts and spinner stand at a known moment when the picture is
 * taken. Layout has to come first, then the clock, then a second layout, and last the pointer.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <chrono>
#include <cstdio>
#include <string>

#include "lumora/app/ui/widgets/spinner.hpp"
#include "lumora/app/ui/widgets/toast_view.hpp"
#include "lumora/app/ui/widgets/widgets.hpp"
#include "uikit/animation.hpp"
#include "uikit/assets.hpp"
#include "uikit/test_window.hpp"

namespace lumora::ui {
namespace {

using namespace std::chrono_literals;
using uikit::Cx;
using uikit::Div;
using uikit::Element;
using uikit::hex;

// Each name is used three times: to pick the colours, as the visible label and as the end of the
// id, so "Green" can be found again as "swatch-Green".
const char* const color_names[] = {"Red",  "Brown", "Green",  "Violet", "Yellow",
                                   "Blue", "Grey",  "Orange", "White",  "Black"};

// Returns the column with only its title in it; callers chain child() on the result to put the
// contents underneath.
Div& section(Cx& cx, const ThemePalette& p, std::string title) {
  return cx.div().flex_col().gap(8).child(
      cx.text(std::move(title)).text_size(11).font_weight(700).text_color(p.section_header_text));
}

Div& row(Cx& cx) { return cx.div().flex_row().items_center().gap(10); }

// Every builder of the kit on one sheet, in the given theme.
Element& render_sheet(Cx& cx, const ThemePalette& p) {
  Div& left = cx.div().flex_col().gap(18).w(420);

  // "toggle-hover" is built just as "toggle-off" is. It looks different in the picture only
  // because the test puts the pointer on it.
  left.child(
      section(cx, p, "TOGGLES")
          .child(
              row(cx)
                  .p(8)
                  .bg(p.bar_background)  // as the top bar shows them
                  .child(
                      build_toggle_button(cx, "toggle-off", p, false).px(10).child(cx.text("Off")))
                  .child(build_toggle_button(cx, "toggle-hover", p, false)
                             .px(10)
                             .child(cx.text("Hovered")))
                  .child(build_toggle_button(cx, "toggle-on", p, true)
                             .px(10)
                             .child(cx.text("Shuffle")))
                  .child(build_toggle_button(cx, "toggle-icon", p, false)
                             .w(30)
                             .child(build_icon(cx, themed_icon_path(p, "favorites-normal"), 16,
                                               16)))));
  // The delete pill is given its resting colour for the pressed state as well, where the other two
  // have a separate pressed colour.
  left.child(
      section(cx, p, "PILLS")
          .child(row(cx)
                     .child(build_pill_button(cx, "pill-download", "Download", p.primary_button,
                                              p.primary_button_hover, p.primary_button_pressed))
                     .child(build_pill_button(cx, "pill-site", "Go to the site", p.primary_button,
                                              p.primary_button_hover, p.primary_button_pressed))
                     .child(build_pill_button(cx, "pill-delete", "Delete", p.danger_button,
                                              p.danger_button_hover, p.danger_button))));
  // "images/missing.svg" is not among the test's assets on purpose: an icon that cannot be loaded
  // must not keep the rest of the sheet from being drawn.
  left.child(section(cx, p, "ICONS")
                 .child(row(cx)
                            .child(build_icon(cx, themed_icon_path(p, "favorites-normal"), 16, 16))
                            .child(build_icon(cx, themed_icon_path(p, "favorites-normal"), 32, 32))
                            .child(build_static_icon(cx, "images/missing.svg", 32, 32))
                            .child(cx.text("(the last one is missing)")
                                       .text_size(11)
                                       .text_color(p.detail_text))));

  // Wraps to two lines of five: five swatches need 5 x 70 + 4 x 10 = 390 of the 420 available, and
  // a sixth would need 470.
  Div& swatches = row(cx).flex_wrap();
  for (const char* name : color_names) {
    const SwatchColors colors = pick_swatch_colors(name);
    swatches.child(cx.div()
                       .flex_row()
                       .items_center()
                       .gap(5)
                       .w(70)
                       .h(22)
                       .child(cx.div()
                                  .id(std::string("swatch-") + name)
                                  .size(10, 10)
                                  .bg(colors.fill)
                                  .border(1)
                                  .border_color(colors.border))
                       .child(cx.text(name).text_size(12).text_color(p.control_text)));
  }
  left.child(section(cx, p, "SWATCHES").child(swatches));

  Div& labels = cx.div().flex_col().gap(2).text_color(p.sidebar_text);
  // The third label has accented letters: 20 characters take 24 bytes in UTF-8, so it shows
  // whether a label is cut between characters or in the middle of one.
  for (const char* label : {"Mountain lakes", "Mountain lakes at", "Éléphants à Genève 2"})
    labels.child(cx.text(shorten_label(label)));
  left.child(section(cx, p, "LABELS").child(labels));

  Div& right = cx.div().flex_col().gap(18).w(360);
  right.child(section(cx, p, "EMPTY STATE")
                  .child(cx.div()
                             .id("empty-host")
                             .relative()
                             .h(110)
                             .bg(p.window_background)
                             .border(1)
                             .border_color(p.control_pressed_background)
                             .child(build_empty_state(cx, p, "No Photos Found"))));
  // The two need different ids, since the id becomes part of the element's own: the pixel list
  // finds this one as "toast-in" with 1.
  const Toast short_toast{.message = "Download started 1234.jpg", .id = 1};
  const Toast long_toast{.message = "Preview maybe not be available, please open link in browser",
                         .id = 2};
  right.child(section(cx, p, "TOASTS")
                  .child(cx.div()
                             .flex_col()
                             .items_end()
                             .gap(10)
                             .child(build_toast(cx, short_toast))
                             .child(build_toast(cx, long_toast))));
  // The running spinner, then still frames of a cycle at p = 0, 0.25, 0.5 and 0.75.
  Div& spinners = row(cx).gap(30).h(40).child(build_spinner(cx));
  for (float progress : {0.f, 0.25f, 0.5f, 0.75f})
    spinners.child(animate_spinner(cx, cx.div().relative().size(30, 30), progress));
  right.child(section(cx, p, "SPINNER").child(spinners));

  // The widths fill the window exactly: 24 + 420 + 32 + 360 + 24 = 860. Widening a column means
  // widening the window in the test too.
  return cx.div()
      .id("root")
      .size_full()
      .relative()
      .font_family("Lato")
      .text_size(13)
      .line_height(1.5f)
      .bg(p.window_background)
      .p(24)
      .flex_row()
      .gap(32)
      .child(left)
      .child(right);
}

// A point given from the top left corner of an element. The sum is cut to whole pixels, so 34.5 +
// 2 gives 36.
QPoint inside(const uikit::Bounds& b, float dx, float dy) {
  return QPoint(static_cast<int>(b.left() + dx), static_cast<int>(b.top() + dy));
}

// The alpha is dropped and the result is opaque, so the helper suits only colours that are drawn
// solid.
QColor qcolor(uikit::Rgba c) { return QColor::fromRgbF(c.r, c.g, c.b); }

TEST(BuildersSheet, RendersEveryBuilderInBothThemes) {
  // Both themes' folders get the same heart, as the sheet asks for the icon through the theme's
  // own path.
  uikit::MemoryAssets assets;
  for (const char* folder : {"images/white", "images/dark"})
    assets.add(std::string(folder) + "/favorites-normal.svg",
               "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'>"
               "<path d='M8 14 L2 8 A3 3 0 0 1 8 4 A3 3 0 0 1 14 8 Z' fill='#ff5e3a'/></svg>");
  struct Row {
    const char* name;
    Theme theme;
  };
  for (const Row& row : {Row{"white", Theme::White}, Row{"dark", Theme::Dark}}) {
    SCOPED_TRACE(row.name);
    const ThemePalette& p = palette_for_theme(row.theme);
    // Declared before the window and therefore destroyed after it, so the clock outlives the
    // window that is set to use it.
    uikit::ManualExecutor clock;
    uikit::TestWindow window({860, 560});
    window.set_assets(&assets);
    uikit::set_executor(window, clock);
    window.set_render([&](Cx& cx) -> Element& { return render_sheet(cx, p); });
    // The first layout creates the animated elements at time zero, which gives the clock something
    // to move on. After the advance, notify asks for a fresh render and the second layout carries
    // it out.
    window.layout();
    clock.advance(2s);  // the toasts are in; the spinner is half-way round
    window.notify();
    window.layout();
    // Comes after the last layout, when the toggle has its final place, and the pointer stays
    // there while the picture is drawn.
    window.move_to({"toggle-hover"});

    const QImage image = window.render();
    // The theme is part of the name, so the second sheet does not overwrite the first.
    const std::string file = std::string("lumora-builders-") + row.name + ".png";
    const QString path =
        QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromStdString(file));
    ASSERT_TRUE(image.save(path, "PNG")) << path.toStdString();
    std::printf("builders sheet written to %s\n", path.toStdString().c_str());

    struct Pixel {
      const char* name;
      QPoint at;
      uikit::Rgba expected;
    };
    // The points lie on flat colour, clear of text and rounded corners. In a toggle, 2 pixels in
    // is inside the side padding of 10; in a swatch of 10 by 10 with a border of 1, (5, 5) is the
    // fill and (0, 5) the border.
    const Pixel pixels[] = {
        {"window", QPoint(4, 4), p.window_background},
        {"plain toggle", inside(*window.bounds({"toggle-off"}), 2, 11), p.control_background},
        {"hovered toggle", inside(*window.bounds({"toggle-hover"}), 2, 11),
         p.control_hover_background},
        {"selected toggle", inside(*window.bounds({"toggle-on"}), 2, 11), p.accent},
        {"pill", inside(*window.bounds({"pill-download"}), 8, 14), p.primary_button},
        {"toast", inside(*window.bounds({uikit::id("toast-in", 1)}), 8, 4), hex(0x0076ff)},
        {"green swatch", inside(*window.bounds({"swatch-Green"}), 5, 5), hex(0x377a01)},
        {"green swatch border", inside(*window.bounds({"swatch-Green"}), 0, 5), hex(0x489f00)},
        {"black swatch", inside(*window.bounds({"swatch-Black"}), 5, 5), hex(0x000000)},
    };
    for (const Pixel& pixel : pixels) {
      SCOPED_TRACE(pixel.name);
      // The comparison is exact, so a point moved onto a smoothed edge would fail although the
      // builder is right.
      EXPECT_EQ(image.pixelColor(pixel.at), qcolor(pixel.expected));
    }
  }
}

}  // namespace
}  // namespace lumora::ui
