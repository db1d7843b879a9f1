// Toasts on the UI executor's virtual clock: shown, fading at 1.5 s, gone at 1.7 s, each on
// its own timer.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "lumora/app/app/effects_executor.hpp"
#include "lumora/app/app/toasts.hpp"
#include "support/root_fixture.hpp"

namespace lumora::app {
namespace {

using namespace std::chrono_literals;
using testing::BareRoot;

TEST(Toasts, LiveOnTheirOwnTimers) {
  BareRoot fixture;
  Lumora& view = fixture.view();
  // The same text twice stays two toasts; the third comes 100 ms later and goes 100 ms later.
  show_toast(view, "Search saved");
  show_toast(view, "Search saved");
  fixture.executor->advance(100ms);
  show_toast(view, "Already saved");

  const Toast a{"Search saved", 0, false};
  const Toast b{"Search saved", 1, false};
  const Toast c{"Already saved", 2, false};
  auto fading = [](Toast toast) {
    toast.fading = true;
    return toast;
  };
  struct Step {
    std::chrono::milliseconds at;  // since the first two were shown
    std::vector<Toast> expected;
  };
  const Step steps[] = {
      {100ms, {a, b, c}},
      {1499ms, {a, b, c}},
      {1500ms, {fading(a), fading(b), c}},
      {1600ms, {fading(a), fading(b), fading(c)}},
      {1699ms, {fading(a), fading(b), fading(c)}},
      {1700ms, {fading(c)}},
      {1799ms, {fading(c)}},
      {1800ms, {}},
  };
  auto elapsed = 100ms;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.at.count());
    fixture.executor->advance(step.at - elapsed);
    elapsed = step.at;
    EXPECT_EQ(view.toasts, step.expected);
  }
  EXPECT_EQ(view.next_toast_id, 3u);
}

TEST(Toasts, EveryStepReRenders) {
  BareRoot fixture;
  uikit::TestWindow& window = *fixture.window;
  show_toast(fixture.view(), "Download started");
  EXPECT_TRUE(window.dirty()) << "shown";
  window.frame();
  fixture.executor->advance(1500ms);
  EXPECT_TRUE(window.dirty()) << "fading";
  window.frame();
  fixture.executor->advance(200ms);
  EXPECT_TRUE(window.dirty()) << "removed";
}

TEST(Toasts, RecordMessagesBecomeToastsInOrder) {
  BareRoot fixture;
  run_effects(fixture.view(), Effects{.messages = {"one", "two", "three"}});
  EXPECT_EQ(fixture.view().toasts,
            (std::vector<Toast>{{"one", 0, false}, {"two", 1, false}, {"three", 2, false}}));
}

TEST(Toasts, TimersOfAViewThatIsGoneEndQuietly) {
  BareRoot fixture;
  show_toast(fixture.view(), "Image copied to clipboard");
  fixture.executor->advance(1500ms);  // fading, second timer set
  show_toast(fixture.view(), "Credit copied to clipboard");
  const RootHandle handle = fixture.handle();
  fixture.root.reset();
  fixture.executor->advance(1s);  // both timers find no view
  EXPECT_FALSE(handle.alive());
}

}  // namespace
}  // namespace lumora::app
