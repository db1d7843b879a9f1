/*
 * Checks how the main window gets its bounds and what closing it writes back. A table drives
 * main_window_bounds directly with saved states and displays. The later tests run open_main_window
 * against a recording application and a temporary home, so a settings file written beforehand
 * shapes the opening, and a close shows up as a new file content. One more opening fails for want
 * of a screen and must leave the current window handle alone.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "lumora/app/main/main_window.hpp"
#include "lumora/core/settings/settings.hpp"
#include "support/recording_application.hpp"
#include "support/temp_home.hpp"
#include "support/test_application.hpp"

namespace lumora::app {
namespace {

using testing::RecordingApplication;
using testing::TempHome;

// NaN compares false with everything, so a plain "smaller than the minimum" test would let it
// through; the table feeds it to a width and to a y.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

TEST(MainWindowBounds, SavedBoundsGrowToTheMinimumAndBrokenOnesFallBack) {
  const uikit::Bounds display{{0, 0}, {1920, 1080}};
  // The minimum size in the middle of the display: (1920 - 960) / 2 = 480 and (1080 - 650) / 2 =
  // 215.
  const uikit::Bounds centred{{480, 215}, {960, 650}};
  struct Row {
    const char* name;
    std::optional<WindowState> saved;
    std::optional<uikit::Bounds> display;
    uikit::Bounds expected;
  };
  // Sizes are mended side by side: 1200 by 300 becomes 1200 by 650. A position that is not finite
  // is dropped whole and the window centred at its own size, so 1200 by 900 lands at (1920 - 1200)
  // / 2 = 360 and 90. Centring adds the display's origin: 1920 + (1280 - 960) / 2 = 2080. A
  // display smaller than the minimum gives its own size instead.
  const Row rows[] = {
      {"too small grows", WindowState{100, 80, 800, 500}, display, {{100, 80}, {960, 650}}},
      {"large kept", WindowState{100, 80, 1200, 900}, display, {{100, 80}, {1200, 900}}},
      {"each side on its own", WindowState{5, 6, 1200, 300}, display, {{5, 6}, {1200, 650}}},
      {"width not a number", WindowState{100, 80, nan, 900}, display, {{100, 80}, {960, 900}}},
      {"infinite height", WindowState{100, 80, 1200, inf}, display, {{100, 80}, {1200, 650}}},
      {"negative size", WindowState{100, 80, -5, 0}, display, {{100, 80}, {960, 650}}},
      {"infinite x centres", WindowState{inf, 80, 960, 650}, display, centred},
      {"y not a number centres",
       WindowState{100, nan, 1200, 900},
       display,
       {{360, 90}, {1200, 900}}},
      {"off every screen kept",
       WindowState{-3000, 5000, 1000, 700},
       display,
       {{-3000, 5000}, {1000, 700}}},
      {"none: centred", std::nullopt, display, centred},
      {"none on a second display",
       std::nullopt,
       uikit::Bounds{{1920, 0}, {1280, 1024}},
       {{2080, 187}, {960, 650}}},
      {"none on a small display",
       std::nullopt,
       uikit::Bounds{{0, 0}, {800, 600}},
       {{0, 0}, {800, 600}}},
      {"none without a display", std::nullopt, std::nullopt, {{0, 0}, {960, 650}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(main_window_bounds(row.saved, row.display), row.expected);
  }
}

TEST(OpenMainWindow, OpensWithTheSavedBoundsAndTheClosingHookSavesThem) {
  TempHome home;
  Settings saved;
  saved.migrated_from_electron = true;
  saved.window = WindowState{100, 80, 800, 500};
  // The file must exist before the window opens, since the opening takes its bounds from there.
  ASSERT_TRUE(save_settings(saved, home.settings_file()));

  RecordingApplication app;
  open_main_window(app, home.environment());
  ASSERT_TRUE(app.opened_options);
  EXPECT_EQ(app.opened_options->title, "Lumora");
  EXPECT_EQ(app.opened_options->app_id, "com.lumoraapp.lumora");
  EXPECT_EQ(app.opened_options->min_size, (uikit::Size{960, 650}));
  // The position is kept while 800 by 500 grows to the minimum.
  EXPECT_EQ(app.opened_options->bounds, (uikit::Bounds{{100, 80}, {960, 650}}));
  ASSERT_TRUE(main_window_handle());
  EXPECT_TRUE(main_window_handle()->view.alive());
  EXPECT_TRUE(main_window_handle()->view.read(
      [&](const Lumora& view) {
        return app.window->window().is_focused(view.controls.focus_handle);
      },
      false));

  // The frame shows the mark and the name.
  app.window->test_window().layout();
  EXPECT_TRUE(app.window->test_window().bounds({"root"}));

  // The close hook sends the view its CloseWindow: the bounds saved, then the quit.
  app.window->set_bounds({{40, 30}, {1300, 820}});
  // The bounds moved just before this differ from the opening ones and exceed the minimum, so the
  // file can only match if the close reads the window's current bounds.
  app.window->close();
  EXPECT_TRUE(app.window->closed());
  EXPECT_THAT(app.log, ::testing::Contains("quit"));
  EXPECT_EQ(load_settings(home.settings_file()).window, (WindowState{40, 30, 1300, 820}));
}

TEST(OpenMainWindow, AClosingHookAfterQuitSavesNothing) {
  TempHome home;
  RecordingApplication app;
  open_main_window(app, home.environment());
  EXPECT_EQ(app.opened_options->bounds, (uikit::Bounds{{480, 215}, {960, 650}}));
  app.quit();
  // The quit has already been asked for, so this close must still go through but leave no window
  // state in the file.
  app.window->close();
  EXPECT_TRUE(app.window->closed());
  EXPECT_FALSE(load_settings(home.settings_file()).window);
}

TEST(OpenMainWindow, AFailedOpenIsPrintedAndLeavesTheOldHandle) {
  // The handle outlives a single test, so an earlier one may have set it; the check compares
  // presence before and after instead of expecting none.
  const std::optional<MainWindowHandle> before = main_window_handle();
  uikit::ManualExecutor executor;
  testing::TestApplication app{executor};
  ::testing::internal::CaptureStderr();
  open_main_window(app, testing::empty_environment());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "failed to open the main window: no screen to open a window on\n");
  EXPECT_EQ(main_window_handle().has_value(), before.has_value());
}

}  // namespace
}  // namespace lumora::app
