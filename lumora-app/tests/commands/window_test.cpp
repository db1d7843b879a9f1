// The window's placement, saved half a second after a move or resize, once for a burst;
// closing and minimising.

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "shell/commands_fixture.hpp"

namespace lumora::app {
namespace {

using namespace std::chrono_literals;
using testing::CommandView;
using testing::effects_of;
using testing::FakeShellWindow;
using testing::steps_of;

struct WindowView {
  FakeShellWindow shell;
  CommandView c{testing::TestViewOptions{.shell_window = &shell}};

  // The window states saved since the last call.
  std::vector<WindowState> saved() {
    std::vector<WindowState> states;
    for (const step::SaveSettings& save : steps_of<step::SaveSettings>(c.t.steps())) {
      states.push_back(save.settings.window.value_or(WindowState{}));
    }
    return states;
  }
};

TEST(WindowPlacement, IsSavedOnceHalfASecondAfterABurst) {
  WindowView w;
  for (int move = 0; move < 5; ++move) {
    w.shell.move_to({{100.f + move, 30}, {1000, 700}});
    w.c.t.executor->advance(50ms);
  }
  EXPECT_TRUE(w.saved().empty());
  w.shell.bounds_now = {{300, 200}, {1100, 720}};  // where it is when the time is up
  w.c.t.executor->advance(249ms);
  EXPECT_TRUE(w.saved().empty());
  w.c.t.executor->advance(1ms);
  EXPECT_EQ(w.saved(), (std::vector<WindowState>{WindowState{300, 200, 1100, 720}}));
  EXPECT_FALSE(w.c.t.jobs().window_save_pending);
  w.c.t.executor->advance(2s);
  EXPECT_TRUE(w.saved().empty()) << "one save for the burst";

  // The next move asks for the next save.
  w.shell.move_to({{320, 210}, {1100, 720}});
  w.c.t.executor->advance(500ms);
  EXPECT_EQ(w.saved(), (std::vector<WindowState>{WindowState{320, 210, 1100, 720}}));
}

TEST(WindowPlacement, NothingIsRecordedWhileMaximisedButClosingSavesItAsItIs) {
  WindowView w;
  w.shell.maximized = true;
  w.shell.move_to({{0, 0}, {1920, 1080}});
  EXPECT_FALSE(w.c.t.jobs().window_save_pending);
  w.c.t.executor->advance(2s);
  EXPECT_TRUE(w.saved().empty());

  w.c.t.send(msg::CloseWindow{});
  const std::vector<Step> steps = w.c.t.steps();
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(std::get<step::SaveSettings>(steps[0]).settings.window,
            (WindowState{0, 0, 1920, 1080}));
  EXPECT_EQ(steps[1], Step{step::Quit{}}) << "saved, then quit";
}

TEST(WindowPlacement, TheDelayedSaveFindsTheViewGone) {
  WindowView w;
  w.shell.move_to({{300, 200}, {1100, 720}});
  w.c.t.root.reset();
  w.c.t.executor->advance(1s);                 // the timer's message reaches no view
  w.shell.move_to({{310, 200}, {1100, 720}});  // nor does the window's observer
  EXPECT_EQ(w.c.t.executor->pending(), 0u);
}

TEST(WindowCommands, MinimiseAndCloseWithoutAShellWindow) {
  CommandView c;
  EXPECT_EQ(c.t.update(msg::Minimize{}), effects_of(step::MinimizeWindow{}));
  EXPECT_EQ(c.t.update(msg::CloseWindow{}), effects_of(step::Quit{})) << "no bounds to save";
  EXPECT_TRUE(c.t.update(msg::WindowMoved{}).empty());
}

}  // namespace
}  // namespace lumora::app
