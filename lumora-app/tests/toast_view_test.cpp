/*
 * Checks the toast stack's animation and layout at exact times by driving a window from a manual
 * clock. Stack renders its own toasts vector through build_toast_stack; a test edits the vector,
 * calls after to move time and lay out again, then reads styles and bounds by element id. A toast
 * is found under "toast-in" until its fading flag is set and under "toast-out" from then on. Two
 * tests do without the clock and call the builders directly.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "lumora/app/ui/widgets/toast_view.hpp"
#include "support/ui_test_support.hpp"
#include "uikit/animation.hpp"
#include "uikit/test_window.hpp"

namespace lumora::ui {
namespace {

using namespace std::chrono_literals;
using uikit::Cx;
using uikit::Element;
using uikit::hex;
using uikit::id;
using uikit::ManualExecutor;
using uikit::TestWindow;

// The toast stack in a window on the manual clock, as the root view draws it.
struct Stack {
  // Declared before the window so that it is destroyed after it, since the window is given this
  // executor.
  ManualExecutor clock;
  TestWindow window{{800, 600}};
  std::vector<Toast> toasts;

  Stack() {
    uikit::set_executor(window, clock);
    // The callback keeps this and reads toasts on each render, so a Stack must stay at its
    // address, and edits to the vector show at the next layout.
    window.set_render([this](Cx& cx) -> Element& {
      return cx.div().id("root").size_full().relative().child(build_toast_stack(cx, toasts));
    });
  }
  // Time moves first, then notify asks for a new render, so the layout shows the state at the new
  // time. A call with 0ms draws the frame from which an animation starts.
  void after(uikit::Duration elapsed) {
    clock.advance(elapsed);
    window.notify();
    window.layout();
  }
  // The look-up result is dereferenced unchecked: the id must be present in the latest layout.
  uikit::ResolvedStyle box(const uikit::ElementId& box_id) { return *window.style({box_id}); }
};

struct Moment {
  const char* name;
  uikit::Duration advance;  // since the previous row
  float opacity;
  float margin_top;
};

TEST(Toast, SlidesAndFadesInOverHalfASecond) {
  Stack stack;
  stack.toasts = {Toast{.message = "Download started 42.jpg", .id = 7}};
  // The slide lasts 500 ms, so 250 ms is progress 0.5 and 25 ms is 0.05. The rows below advance by
  // 0, 25, 225 and 250 ms, which add up to these moments and the end.
  const float mid = uikit::ease_out_quint(0.5f);
  const float early = uikit::ease_out_quint(0.05f);
  const Moment moments[] = {
      {"first frame: transparent, 15 px above", 0ms, 0, -15},
      {"25 ms", 25ms, 2.5f * early, -15 * (1 - early)},
      {"mid-way: opaque, nearly in place", 225ms, 1, -15 * (1 - mid)},
      {"500 ms: in place", 250ms, 1, 0},
      {"later it stays", 2s, 1, 0},
  };
  for (const Moment& m : moments) {
    SCOPED_TRACE(m.name);
    stack.after(m.advance);
    const auto box = stack.box(id("toast-in", 7));
    EXPECT_NEAR(box.style.opacity, m.opacity, 1e-5);
    EXPECT_NEAR(box.style.margin.top, m.margin_top, 1e-4);
    // Its place is 20 px from the top of the window; the margin lifts it above that.
    EXPECT_NEAR(stack.window.bounds({id("toast-in", 7)})->top(), 20 + m.margin_top, 1e-3);
  }
  EXPECT_EQ(stack.window.element({id("toast-out", 7)}), nullptr);
}

TEST(Toast, OpaqueAtFortyPercentOfTheEasedProgress) {
  uikit::Arena arena;
  TestWindow window;
  Cx cx(window, arena);
  struct Row {
    float eased;
    float opacity;
    float margin_top;
  };
  // Opacity is the eased progress divided by 0.4 and capped at 1, while the margin runs evenly
  // from -15 to 0. At 0.2 that gives 0.5 and -15 * 0.8 = -12; at 0.4 the box is already opaque but
  // still 9 px high.
  const Row rows[] = {{0, 0, -15}, {0.2f, 0.5f, -12}, {0.4f, 1, -9}, {0.8f, 1, -3}, {1, 1, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.eased);
    uikit::Div& box = animate_toast_in(cx.div(), row.eased);
    EXPECT_NEAR(box.style().opacity, row.opacity, 1e-6);
    EXPECT_NEAR(box.style().margin.top, row.margin_top, 1e-5);
  }
}

TEST(Toast, FadesOutLinearlyInPlaceWhenItTurnsFading) {
  Stack stack;
  stack.toasts = {Toast{.message = "Download complete 42.jpg", .id = 3}};
  stack.after(0ms);
  // This goes well past the 500 ms slide, so the position read next is the settled one.
  stack.after(1500ms);
  const float top = stack.window.bounds({id("toast-in", 3)})->top();

  stack.toasts[0].fading = true;
  // The fade takes 200 ms in a straight line: after 50 ms, 1 - 50/200 = 0.75, and after 100 ms,
  // 0.5. The advances add up from row to row.
  const Moment moments[] = {
      {"first fading frame starts from opaque", 0ms, 1, 0},
      {"50 ms", 50ms, 0.75f, 0},
      {"mid-way", 50ms, 0.5f, 0},
      {"200 ms: gone", 100ms, 0, 0},
      {"stays transparent until removed", 100ms, 0, 0},
  };
  for (const Moment& m : moments) {
    SCOPED_TRACE(m.name);
    stack.after(m.advance);
    EXPECT_EQ(stack.window.element({id("toast-in", 3)}), nullptr);
    const auto box = stack.box(id("toast-out", 3));
    EXPECT_NEAR(box.style.opacity, m.opacity, 1e-5);
    EXPECT_EQ(box.style.margin.top, m.margin_top);
    EXPECT_EQ(stack.window.bounds({id("toast-out", 3)})->top(), top) << "it does not move";
  }
  stack.toasts.clear();
  stack.after(0ms);
  EXPECT_EQ(stack.window.element({id("toast", 3)}), nullptr);
}

TEST(Toast, StackPinsToTheTopRightOldestFirstAndWrapsLongMessages) {
  Stack stack;
  const std::string long_message =
      "Preview maybe not be available, please open link in browser, and then try it once more";
  stack.toasts = {Toast{.message = "Saved", .id = 1}, Toast{.message = long_message, .id = 2},
                  Toast{.message = "Saved", .id = 3, .fading = true}};
  stack.after(0ms);
  // One second outlasts both animations. The third toast is fully transparent by now but still
  // takes up its place in the stack.
  stack.after(1s);
  const uikit::Bounds first = *stack.window.bounds({id("toast-in", 1)});
  const uikit::Bounds second = *stack.window.bounds({id("toast-in", 2)});
  const uikit::Bounds third = *stack.window.bounds({id("toast-out", 3)});

  EXPECT_EQ(first.top(), 20);
  EXPECT_FLOAT_EQ(second.top(), first.bottom() + 10) << "10 px between toasts";
  EXPECT_FLOAT_EQ(third.top(), second.bottom() + 10);
  for (const uikit::Bounds& b : {first, second, third}) EXPECT_FLOAT_EQ(b.right(), 800 - 20);

  EXPECT_EQ(second.size.width, 320) << "a long message is as wide as the box may be";
  EXPECT_GT(second.size.height, first.size.height + 15) << "and wraps onto more lines";
  EXPECT_LT(first.size.width, 320) << "a short one is as wide as its text";
  // 24 and 35 are the side paddings, so anything wider than 59 shows that the text itself takes
  // room.
  EXPECT_GT(first.size.width, 24 + 35);
  EXPECT_EQ(first.size, third.size) << "the same text, whether fading or not";

  const auto box = stack.box(id("toast-in", 1));
  EXPECT_EQ(box.style.background, hex(0x0076ff));
  EXPECT_EQ(box.text.color, hex(0xffffff));
  EXPECT_EQ(box.text.size, 13);
  EXPECT_EQ(box.style.padding, (uikit::Edges<float>{12, 35, 12, 24}));
  const std::vector<uikit::BoxShadow> shadows = {{{0, 10}, 15, -3, hex(0x000000, 0.1f)},
                                                 {{0, 4}, 6, -4, hex(0x000000, 0.1f)}};
  EXPECT_EQ(box.shadows, shadows);
}

TEST(Toast, EmptyListLeavesAnEmptyStack) {
  uikit::Arena arena;
  TestWindow window;
  Cx cx(window, arena);
  const uikit::Div& stack = build_toast_stack(cx, {});
  EXPECT_EQ(stack.first_child(), nullptr);
  EXPECT_EQ(stack.style().position, uikit::Position::Absolute);
}

}  // namespace
}  // namespace lumora::ui
