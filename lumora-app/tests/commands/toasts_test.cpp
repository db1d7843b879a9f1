// Toasts on the UI executor's virtual clock: shown, fading at 1.5 s, gone at 1.7 s, each on
// its own timer.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "shell/commands_fixture.hpp"

namespace lumora::app {
namespace {

using namespace std::chrono_literals;
using testing::CommandView;
using testing::effects_of;

// The third toast, shown at 100 ms, fades at 1600 ms and goes at 1800 ms. Each removal is sampled
// one millisecond before it and at the moment itself, so a timer that is off by a millisecond
// fails.
TEST(Toasts, LiveOnTheirOwnTimers) {
  CommandView c;
  Lumora& view = c.view();
  // The same text twice stays two toasts; the third comes 100 ms later and goes 100 ms later.
  run_on_view(view, effects_of(step::Toast{"Search saved"}, step::Toast{"Search saved"}));
  c.t.executor->advance(100ms);
  run_on_view(view, effects_of(step::Toast{"Already saved"}));

  // The second value is the id, handed out in the order of showing; it is what tells the two
  // toasts with equal text apart.
  const Toast a{"Search saved", 0, false};
  const Toast b{"Search saved", 1, false};
  const Toast toast_c{"Already saved", 2, false};
  auto fading = [](Toast toast) {
    toast.fading = true;
    return toast;
  };
  struct At {
    std::chrono::milliseconds at;  // since the first two were shown
    std::vector<Toast> expected;
  };
  const At steps[] = {
      {100ms, {a, b, toast_c}},
      {1499ms, {a, b, toast_c}},
      {1500ms, {fading(a), fading(b), toast_c}},
      {1600ms, {fading(a), fading(b), fading(toast_c)}},
      {1699ms, {fading(a), fading(b), fading(toast_c)}},
      {1700ms, {fading(toast_c)}},
      {1799ms, {fading(toast_c)}},
      {1800ms, {}},
  };
  // The clock already stands at 100 ms, so the first row advances it by 0 and the second by 1499 -
  // 100 = 1399 ms.
  auto elapsed = 100ms;
  for (const At& step : steps) {
    SCOPED_TRACE(step.at.count());
    c.t.executor->advance(step.at - elapsed);
    elapsed = step.at;
    EXPECT_EQ(view.core.toasts, step.expected);
  }
  // Ids are not reused: the counter stays at 3 although no toast is left.
  EXPECT_EQ(view.core.next_toast_id, 3u);
}

TEST(Toasts, EveryStepReRenders) {
  CommandView c;
  uikit::TestWindow& window = *c.t.window;
  run_on_view(c.view(), effects_of(step::Toast{"Download started"}));
  EXPECT_TRUE(window.dirty()) << "shown";
  // Drawing a frame clears the dirty mark; without it the next check would pass on the mark left
  // by the step before.
  window.frame();
  c.t.executor->advance(1500ms);
  EXPECT_TRUE(window.dirty()) << "fading";
  window.frame();
  c.t.executor->advance(200ms);
  EXPECT_TRUE(window.dirty()) << "removed";
}

TEST(Toasts, RecordMessagesBecomeToastsInOrder) {
  CommandView c;
  run_on_view(c.view(), effects_of(Effects{.messages = {"one", "two", "three"}}));
  EXPECT_EQ(c.view().core.toasts,
            (std::vector<Toast>{{"one", 0, false}, {"two", 1, false}, {"three", 2, false}}));
}

TEST(Toasts, TimersOfAViewThatIsGoneEndQuietly) {
  CommandView c;
  run_on_view(c.view(), effects_of(step::Toast{"Image copied to clipboard"}));
  c.t.executor->advance(1500ms);  // fading, second timer set
  run_on_view(c.view(), effects_of(step::Toast{"Credit copied to clipboard"}));
  // The Send is copied out before the root is reset, because the controls that hold it go away
  // with the view.
  const Send send = c.view().controls.send;
  c.t.root.reset();
  c.t.executor->advance(1s);  // both timers find no view
  EXPECT_FALSE(send.alive());
}

TEST(Toasts, AFadingOrGoneToastThatIsNoLongerThereIsNoConcern) {
  CommandView c;
  // The removal timer is set without a look at whether toast 9 exists; the ToastGone that follows
  // then finds nothing to remove and yields no steps.
  EXPECT_EQ(c.t.update(msg::ToastFading{.toast_id = 9}),
            effects_of(step::After{.delay = toast_fades_for, .msg = msg::ToastGone{9}}));
  EXPECT_TRUE(c.t.update(msg::ToastGone{.toast_id = 9}).empty());
  EXPECT_TRUE(c.view().core.toasts.empty());
}

}  // namespace
}  // namespace lumora::app
