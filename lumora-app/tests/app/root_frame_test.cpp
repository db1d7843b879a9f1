// The frame the root view draws until the views take over: the toast stack at the top right.

#include <gtest/gtest.h>

#include <chrono>

#include "lumora/app/app/root_frame.hpp"
#include "lumora/app/app/toasts.hpp"
#include "root_fixture.hpp"
#include "uikit/animation.hpp"

namespace lumora::app {
namespace {

using namespace std::chrono_literals;

TEST(RootFrame, DrawsEveryToastAtTheTopRightUntilItIsGone) {
  testing::BareRoot fixture;
  uikit::TestWindow& window = *fixture.window;
  uikit::set_executor(window, *fixture.executor);
  window.set_render(
      [&](uikit::Cx& cx) -> uikit::Element& { return render_root_frame(cx, fixture.view()); });
  show_toast(fixture.view(), "Search saved");
  show_toast(fixture.view(), "Search saved");
  window.layout({1200, 800});
  fixture.executor->advance(600ms);  // the entry animation has ended
  window.layout();
  const auto first = window.bounds({uikit::id("toast", 0)});
  const auto second = window.bounds({uikit::id("toast", 1)});
  ASSERT_TRUE(first && second);
  EXPECT_GT(first->left(), 600);
  EXPECT_LT(first->bottom(), second->top()) << "the older one above";
  window.render().save(QString::fromStdString(::testing::TempDir() + "root-frame-toasts.png"));

  fixture.executor->advance(1200ms);
  window.layout();
  EXPECT_FALSE(window.bounds({uikit::id("toast", 0)}));
}

}  // namespace
}  // namespace lumora::app
