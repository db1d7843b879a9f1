/*
 * Checks easing curves and animations against a clock that moves only when the test advances it.
 * Each animation test lays a window out, advances the clock and lays it out again, then reads the
 * stepped values from the element's style or from what the step callback stored. The window's
 * dirty flag shows whether an animation still asks for frames.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "uikit/animation.hpp"
#include "uikit/test_window.hpp"

namespace uikit {
namespace {

using namespace std::chrono_literals;

TEST(Easing, LinearAndEaseOutQuint) {
  struct Row {
    const char* name;
    float (*easing)(float);
    float t;
    float expected;
  };
  // The quintic's middle is 1 - (1 - 0.5)^5 = 1 - 1/32 = 0.96875.
  const Row rows[] = {
      {"linear start", linear, 0, 0},
      {"linear middle", linear, 0.5f, 0.5f},
      {"linear end", linear, 1, 1},
      {"quint start", ease_out_quint, 0, 0},
      {"quint middle", ease_out_quint, 0.5f, 1 - 1 / 32.f},
      {"quint end", ease_out_quint, 1, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_FLOAT_EQ(row.easing(row.t), row.expected);
  }
}

// A toast's fade-in as the views write it, and a repeating spinner beside it.
struct Scene {
  bool show_toast = true;
  int rebuilds = 0;
  // Starts at -1, outside the 0 to 1 of a progress, so a step that never ran cannot pass for one.
  float spinner = -1;
};

// The spinner's step keeps a reference to the scene, so the scene must outlive the frames built
// from it.
Element& render(Cx& cx, Scene& scene) {
  ++scene.rebuilds;
  Div& root = cx.div().id("root").size(400, 300);
  if (scene.show_toast) {
    Div& toast = cx.div().w(100).h(30);
    // The opacity is full once the eased progress reaches 0.4, since 2.5 * 0.4 = 1, while the
    // margin goes on rising from -15 to 0.
    root.child(animated(
        cx, toast, id("toast-in", 7), Animation::once(500ms, ease_out_quint),
        [](Cx&, Div& d, float e) { d.opacity(std::min(2.5f * e, 1.f)).mt(-15 * (1 - e)); }));
  }
  Div& spinner = cx.div().w(24).h(24);
  root.child(animated(cx, spinner, "spinner", Animation::repeating(4s),
                      [&scene](Cx&, Div&, float p) { scene.spinner = p; }));
  return root;
}

struct Toast {
  float opacity;
  float margin_top;
};

// EXPECT does not stop the test, so a missing toast returns -1 for both values, instead of reading
// an empty optional.
Toast toast_of(TestWindow& w) {
  const auto style = w.style({id("toast-in", 7)});
  EXPECT_TRUE(style.has_value());
  if (!style) return {-1, -1};
  return {style->style.opacity, style->style.margin.top};
}

TEST(Animation, StepsFromTheFirstFrameOnTheManualClock) {
  // Declared before the window, so it is destroyed after it.
  ManualExecutor clock;
  TestWindow w({400, 300});
  set_executor(w, clock);
  Scene scene;
  w.set_render([&](Cx& cx) -> Element& { return render(cx, scene); });

  struct Row {
    const char* name;
    Duration advance;
    float opacity;
    float margin_top;
  };
  const float mid = ease_out_quint(0.5f);
  // The advances add up: the rows are seen at 0, 250, 500 and 1500 ms of a 500 ms animation. Half
  // way the eased value is 0.96875, so the opacity is already capped at 1 and the margin is -15 *
  // 0.03125 = -0.46875.
  const Row rows[] = {{"first frame", 0ms, 0, -15},
                      {"half way", 250ms, std::min(2.5f * mid, 1.f), -15 * (1 - mid)},
                      {"end", 250ms, 1, 0},
                      {"after the end it keeps stepping with 1", 1s, 1, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    clock.advance(row.advance);
    w.layout();
    const Toast t = toast_of(w);
    EXPECT_NEAR(t.opacity, row.opacity, 1e-5);
    EXPECT_NEAR(t.margin_top, row.margin_top, 1e-4);
  }
  // The margin moves the toast: layout saw the stepped style.
  EXPECT_EQ(w.bounds({id("toast-in", 7)})->top(), 0);
}

TEST(Animation, StartSurvivesRebuildsAndResetsWhenTheIdLeaves) {
  ManualExecutor clock;
  TestWindow w({400, 300});
  set_executor(w, clock);
  Scene scene;
  w.set_render([&](Cx& cx) -> Element& { return render(cx, scene); });
  w.layout();
  clock.advance(100ms);
  w.layout();
  clock.advance(100ms);
  w.layout();  // three rebuilds, one start
  // 200 of 500 ms is 0.4, so the margin is -15 * 0.6^5, about -1.17. A start renewed by each
  // rebuild would still give -15.
  EXPECT_NEAR(toast_of(w).margin_top, -15 * (1 - ease_out_quint(0.4f)), 1e-4);

  scene.show_toast = false;
  // This frame without the toast is what drops its start; hiding and showing it between two
  // layouts would go unseen.
  w.layout();
  EXPECT_EQ(w.element({id("toast-in", 7)}), nullptr);
  // Together with the 200 ms before, this makes the full 500 ms, so a start that had been kept
  // would give a margin of 0 rather than -15.
  clock.advance(300ms);
  scene.show_toast = true;
  w.layout();  // back: a new start
  EXPECT_NEAR(toast_of(w).margin_top, -15, 1e-4);
}

TEST(Animation, RepeatingWrapsWithoutAJumpAndKeepsFramesComing) {
  ManualExecutor clock;
  TestWindow w({400, 300});
  set_executor(w, clock);
  Scene scene;
  scene.show_toast = false;
  w.set_render([&](Cx& cx) -> Element& { return render(cx, scene); });
  w.layout();
  EXPECT_FLOAT_EQ(scene.spinner, 0);
  EXPECT_TRUE(w.dirty()) << "a running animation asks for the next frame";

  // 3999 of 4000 ms is 0.99975, within the tolerance of 1; the next millisecond completes the
  // period and the progress returns to 0.
  clock.advance(3999ms);
  w.layout();
  EXPECT_NEAR(scene.spinner, 1, 1e-3);
  clock.advance(1ms);
  w.layout();
  EXPECT_NEAR(scene.spinner, 0, 1e-6) << "the period ends where the next begins";
  // The clock now stands at 9 s: two whole periods and 1 s of the third, a quarter of the way.
  clock.advance(4s + 1s);
  w.layout();
  EXPECT_NEAR(scene.spinner, 0.25f, 1e-6) << "no drift across periods";
}

TEST(Animation, FramesStopWhenEveryOneShotHasFinished) {
  ManualExecutor clock;
  TestWindow w({400, 300});
  set_executor(w, clock);
  // Captured by reference, so a change takes effect at the next layout.
  bool spin = false;
  w.set_render([&](Cx& cx) -> Element& {
    Div& root = cx.div().id("root");
    Div& toast = cx.div().h(10);
    root.child(animated(cx, toast, "toast-out", Animation::once(200ms),
                        [](Cx&, Div& d, float p) { d.opacity(1 - p); }));
    if (spin)
      root.child(
          animated(cx, cx.div(), "spinner", Animation::repeating(4s), [](Cx&, Div&, float) {}));
    return root;
  });
  w.layout();
  EXPECT_TRUE(w.dirty());
  // One millisecond short of the 200, so the toast still needs a frame; the next advance lands
  // exactly on the end.
  clock.advance(199ms);
  w.layout();
  EXPECT_TRUE(w.dirty());
  clock.advance(1ms);
  w.layout();
  EXPECT_FALSE(w.dirty()) << "finished: no more frames";
  EXPECT_FLOAT_EQ(w.style({"toast-out"})->style.opacity, 0);
  // The finished one-shot stays in the tree, so the frames that resume are owed to the spinner
  // alone.
  spin = true;
  w.layout();
  EXPECT_TRUE(w.dirty());
}

}  // namespace
}  // namespace uikit
