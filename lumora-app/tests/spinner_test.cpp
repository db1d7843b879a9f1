/*
 * Checks the loading spinner at three levels: the style of each dot at a given progress, the curve
 * that spreads the dots out, and the whole widget as time passes. The first two tests pass the
 * cycle position p, from 0 to 1, straight in, while the third derives it from a manual clock
 * driving a test window. Expected positions are computed from spinner_dot_progress itself, so the
 * literal values in the first two tests are what hold the curve in place.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <cmath>

#include "lumora/app/ui/widgets/spinner.hpp"
#include "support/ui_test_support.hpp"
#include "uikit/animation.hpp"
#include "uikit/test_window.hpp"

namespace lumora::ui {
namespace {

using namespace std::chrono_literals;
using uikit::Cx;
using uikit::Element;
using uikit::hex;
using uikit::TestWindow;

constexpr float two_pi = 6.2831855f;

const uikit::Rgba dot_colors[8] = {hex(0xffeb3b), hex(0xcddc39), hex(0x8bc34a), hex(0x4caf50),
                                   hex(0x009688), hex(0x00bcd4), hex(0x03a9f4), hex(0x2196f3)};

// A spinner frame built off-window: the dots as animate_spinner appends them.
struct Frame {
  uikit::Arena arena;
  TestWindow window;
  // Declared last because members are initialised in order and cx is built from the window and the
  // arena.
  Cx cx{window, arena};
};

TEST(Spinner, DotsAtTheStartMiddleAndEndOfACycle) {
  struct Row {
    const char* name;
    float p;
  };
  // Both ends expect the same spot: p = 1 means an angle of four whole turns, so sine and cosine
  // match those at 0, giving left 24 + 0 and top 12 - 12.
  for (const Row& row : {Row{"p = 0", 0.f}, Row{"p = 1", 1.f}}) {
    SCOPED_TRACE(row.name);
    Frame f;
    uikit::Div& spinner = animate_spinner(f.cx, f.cx.div(), row.p);
    int index = 0;
    for (const Element* dot = spinner.first_child(); dot; dot = dot->next_sibling(), ++index) {
      SCOPED_TRACE(index);
      const uikit::Style& s = dot->style();
      EXPECT_NEAR(*s.inset.left, 24, 1e-3) << "angle 0: at the top of the circle";
      EXPECT_NEAR(*s.inset.top, 0, 1e-3);
      EXPECT_NEAR(spinner_dot_progress(index, row.p), row.p, 1e-5)
          << "no turn at the start, exactly four at the end: the repeat shows no jump";
      EXPECT_EQ(s.position, uikit::Position::Absolute);
      EXPECT_EQ(s.width, uikit::px(12));
      EXPECT_EQ(s.height, uikit::px(12));
      EXPECT_EQ(s.radius.top_left, 9999);
      EXPECT_EQ(s.background, dot_colors[index]) << "dot 0 first, dot 7 drawn on top";
    }
    EXPECT_EQ(index, 8);
  }

  // Half-way the later dots run ahead; each dot sits on the circle at its own angle.
  Frame f;
  // Starting from 0 also demands that dot 0 has already moved; after that each dot must be
  // strictly ahead of the one before.
  float previous = 0;
  for (int index = 0; index < 8; ++index) {
    SCOPED_TRACE(index);
    const float progress = spinner_dot_progress(index, 0.5f);
    EXPECT_GT(progress, previous);
    previous = progress;
    // A progress of 1 stands for four turns. Dot 7 at 1.3383 has made about 5.35 turns, so it sits
    // about 127 degrees past the top, near left 33.6 and top 19.2.
    const float angle = progress * 4 * two_pi;
    const uikit::Style& s = build_spinner_dot(f.cx, index, 0.5f).style();
    EXPECT_NEAR(*s.inset.left, 24 + 12 * std::sin(angle), 1e-4);
    EXPECT_NEAR(*s.inset.top, 12 - 12 * std::cos(angle), 1e-4);
  }
  // The loop uses the same function on both sides, so a changed curve would still pass there;
  // these two literals catch it.
  EXPECT_NEAR(spinner_dot_progress(0, 0.5f), 0.4118f, 1e-3);
  EXPECT_NEAR(spinner_dot_progress(7, 0.5f), 1.3383f, 1e-3);
}

TEST(Spinner, LaterDotsOvershootTheirFourTurnsAndComeBack) {
  struct Row {
    int index;
    float peak;
  };
  // A peak above 1 is travel beyond the fourth turn: 1.3719 is about 5.49 turns, after which the
  // dot runs back to finish at 4.
  const Row rows[] = {{0, 1},       {1, 1},       {2, 1},       {3, 1},
                      {4, 1.0370f}, {5, 1.1381f}, {6, 1.2518f}, {7, 1.3719f}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.index);
    float peak = 0, previous = 0;
    bool forwards = true;
    // The bound is inclusive so that p = 1 itself is sampled, where dots 0 to 3 reach their peak.
    for (int step = 0; step <= 4000; ++step) {
      const float progress = spinner_dot_progress(row.index, static_cast<float>(step) / 4000);
      peak = std::max(peak, progress);
      // The small slack absorbs float rounding; one real step back leaves the flag false for the
      // rest of the sweep.
      forwards = forwards && progress >= previous - 1e-6f;
      previous = progress;
    }
    EXPECT_NEAR(peak, row.peak, 2e-3);
    // Equality works both ways, so dots 4 to 7 must be seen moving backwards.
    EXPECT_EQ(forwards, row.index < 4) << "dots 0 to 3 always move forwards";
  }
}

TEST(Spinner, RunsOnTheWindowClockAndRepeatsEveryFourSeconds) {
  // Declared before the window, which is given a reference to it, so that it is destroyed after
  // the window.
  uikit::ManualExecutor clock;
  TestWindow window({200, 100});
  uikit::set_executor(window, clock);
  window.set_render([](Cx& cx) -> Element& {
    return cx.div()
        .id("root")
        .size_full()
        .relative()
        .bg(hex(0xffffff))
        .child(cx.div().id("global-loading").absolute().left(20).top(10).child(build_spinner(cx)));
  });
  // Looks the spinner up afresh on each call, so it reads the latest frame instead of elements
  // kept from an earlier one.
  auto dot_left = [&](int index) {
    const Element* dot = window.element({"global-loading", "spinner"})->first_child();
    for (int i = 0; i < index; ++i) dot = dot->next_sibling();
    return *dot->style().inset.left;
  };
  struct Row {
    const char* name;
    uikit::Duration advance;
    float p;
  };
  // Each advance is added to the rows before it, so the frames fall at 0, 1, 2, 4 and 5 seconds; 5
  // s is one second into the second cycle, hence 0.25.
  const Row rows[] = {{"first frame", 0ms, 0},
                      {"one second", 1s, 0.25f},
                      {"two seconds", 1s, 0.5f},
                      {"four seconds: a new cycle", 2s, 0},
                      {"five seconds", 1s, 0.25f}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    clock.advance(row.advance);
    window.notify();
    window.layout();
    EXPECT_EQ(window.bounds({"spinner"})->size, (uikit::Size{30, 30}));
    for (int index : {0, 7}) {
      const float angle = spinner_dot_progress(index, row.p) * 4 * two_pi;
      EXPECT_NEAR(dot_left(index), 24 + 12 * std::sin(angle), 1e-3) << "dot " << index;
    }
    EXPECT_TRUE(window.dirty()) << "a repeating animation keeps frames coming";
  }

  // At the start of a cycle every dot is in one place, dot 7 on top, at the top of a circle
  // whose centre is 30 px from the left and 18 px from the top of the box (it reaches past the
  // box's right edge).
  clock.advance(3s);
  // The clock now stands at 5 + 3 = 8 seconds, the start of the third cycle.
  window.notify();
  window.layout();
  const uikit::Bounds box = *window.bounds({"spinner"});
  const QImage image = window.render();
  // The insets place a dot's corner, so half its 12 px size is added to the circle's middle
  // insets: 24 + 6 = 30 and 12 + 6 = 18.
  const QPoint circle(static_cast<int>(box.left()) + 30, static_cast<int>(box.top()) + 18);
  EXPECT_EQ(image.pixelColor(circle - QPoint(0, 12)), QColor(0x21, 0x96, 0xf3)) << "the dots";
  // The dots' centres are 12 px away and their radius is 6, so the white background shows here.
  EXPECT_EQ(image.pixelColor(circle), QColor(Qt::white)) << "the circle's centre";
}

}  // namespace
}  // namespace lumora::ui
