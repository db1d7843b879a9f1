// The shell's loop: a message applied once and its effects run in order, toasts on the virtual
// clock, a message sent from inside an update waiting for it, nothing once the view is gone.

#include <gtest/gtest.h>

#include "shell/test_view.hpp"

namespace lumora::app {
namespace {

using testing::TestView;
using testing::toast_texts;

TEST(ShellLoop, ToastsFadeAndGoOnTheVirtualClock) {
  TestView t;
  t.send(msg::ClipboardImageWritten{.written = true});
  ASSERT_EQ(toast_texts(t.view()), std::vector<std::string>{"Image copied to clipboard"});
  t.executor->advance(toast_shown_for);
  EXPECT_TRUE(t.view().core.toasts.at(0).fading);
  t.executor->advance(toast_fades_for);
  EXPECT_TRUE(t.view().core.toasts.empty());
}

TEST(ShellLoop, ThemeSwitchSavesTheSettingsAsTheyAreThen) {
  TestView t;
  const ShellEffects effects = t.update(msg::ToggleTheme{});
  Settings expected;
  expected.theme = Theme::White;
  EXPECT_EQ(effects, testing::effects_of(step::SaveSettings{expected}));
}

TEST(ShellLoop, NothingReachesAViewThatIsGone) {
  TestView t;
  const Send send = t.view().controls.send;
  t.root.reset();
  send(msg::ToggleTheme{});  // no crash, nothing to apply it to
  EXPECT_FALSE(send.alive());
}

}  // namespace
}  // namespace lumora::app
