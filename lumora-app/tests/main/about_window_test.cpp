/*
 * Checks the About window at three levels: the functions that shorten the version and work out the
 * window's options, the view drawn in a test window, and native windows opened through the
 * application. The drawn view gets its picture from the embedded assets and hands its link to a
 * recording platform, so a click can be checked without starting a browser. The last test needs
 * the Qt application, and opens a main window first so that it can tell closing an About window
 * from closing the program.
 */
#include "lumora/app/main/about_window.hpp"
#include "lumora/core/updates/release_check.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QWidget>

#include <cstdio>
#include <memory>
#include <string>

#include "lumora/app/assets/embedded_assets.hpp"
#include "lumora/app/main/qt_application.hpp"
#include "support/test_application.hpp"
#include "support/ui_test_support.hpp"
#include "uikit/executor.hpp"
#include "uikit/image.hpp"
#include "uikit/native_window.hpp"
#include "uikit/test_window.hpp"

namespace lumora::app {
namespace {

TEST(AboutWindow, ShowsTheFirstTwoPartsOfTheVersion) {
  struct Row {
    const char* version;
    const char* shown;
  };
  const Row rows[] = {{"4", "4"},     {"4.1.0.7", "4.1"}, {"4.1.0", "4.1"},
                      {"4.1", "4.1"}, {"4.", "4."},       {"", ""}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.version);
    EXPECT_EQ(short_version(row.version), row.shown);
  }
  // Tied to the program's own version, so this line has to follow a change in its first or second
  // part.
  EXPECT_EQ(about_version_text(), "Version 4.1");
}

TEST(AboutWindow, OpensSmallAndCentredWithItsOwnOptions) {
  const uikit::WindowOptions options = about_window_options(uikit::Bounds{{100, 50}, {1920, 1080}});
  EXPECT_EQ(options.title, "About");
  // Half of what the display leaves over, added to the display's own origin: (1920 - 280) / 2 =
  // 820 and (1080 - 196) / 2 = 442.
  EXPECT_EQ(options.bounds, (uikit::Bounds{{100 + 820, 50 + 442}, {280, 196}}));
  EXPECT_FALSE(options.resizable);
  EXPECT_EQ(options.app_id, "");
  EXPECT_EQ(options.min_size, uikit::Size{});
  // A display smaller than the window: it fits, from the display's corner.
  EXPECT_EQ(about_window_options(uikit::Bounds{{0, 0}, {200, 100}}).bounds,
            (uikit::Bounds{{0, 0}, {200, 100}}));
}

TEST(AboutWindow, DrawsTheIconVersionAndMakerLineThatOpensTheSite) {
  const EmbeddedAssets assets;
  uikit::ManualExecutor executor;
  testing::RecordingPlatform platform;
  const AboutView view{.maker_site = "https://lumora.test/", .platform = &platform};
  uikit::TestWindow window({280, 196});
  window.set_assets(&assets);
  uikit::ImageCache cache(nullptr, &assets, executor);
  uikit::set_image_cache(window, &cache);
  // The view is captured by reference and points to the platform, so both must live as long as the
  // window draws.
  window.set_render([&](uikit::Cx& cx) -> uikit::Element& { return render_about_view(cx, view); });
  window.layout();
  const auto icon_bounds = window.bounds({"about-icon"});
  ASSERT_TRUE(icon_bounds);
  EXPECT_EQ(icon_bounds->size, (uikit::Size{68, 68}));
  const auto version = window.bounds({"about-version"});
  const auto maker = window.bounds({"about-maker"});
  ASSERT_TRUE(version && maker);
  // One centred column, 8 px apart, in this order.
  EXPECT_FLOAT_EQ(version->top(), icon_bounds->bottom() + 8);
  EXPECT_FLOAT_EQ(maker->top(), version->bottom() + 8);
  // Half the icon's 68 added to its left edge gives its centre, which must be half the window's
  // 280.
  EXPECT_FLOAT_EQ(icon_bounds->left() + 34, 140);
  EXPECT_EQ(window.style({"about"})->style.background, uikit::hex(0x111213));
  EXPECT_EQ(window.style({"about-version"})->text.color, uikit::hex(0xbebfc3));
  // Hovering is enough to turn the link white; the style is read again after the move.
  window.move_to({"about-maker"});
  EXPECT_EQ(window.style({"about-maker"})->text.color, uikit::hex(0xffffff));

  const QImage image = window.render(2);
  const QString path = QDir(QCoreApplication::applicationDirPath()).filePath("lumora-about.png");
  ASSERT_TRUE(image.save(path, "PNG"));
  std::printf("about window written to %s\n", path.toStdString().c_str());

  window.click({"about-maker"});
  EXPECT_EQ(platform.opened, (std::vector<std::string>{"https://lumora.test/"}));
  // The cache is declared after the window and so destroyed before it; the window must let go of
  // it first.
  uikit::set_image_cache(window, nullptr);
}

TEST(AboutWindow, EveryActionOpensAnotherWindowAndClosingOneQuitsNothing) {
  uikit::ensure_test_application();
  // Qt keeps using argc and argv for as long as its application object lives, so they are static
  // rather than on the stack.
  static int argc = 1;
  static char name[] = "lumora-app-tests";
  static char* argv[] = {name, nullptr};
  const EmbeddedAssets assets;
  std::unique_ptr<Application> app = make_qt_application(argc, argv, assets);
  Result<ShellWindow*> main = app->open_window(
      uikit::WindowOptions{.title = "Lumora", .bounds = uikit::Bounds{{0, 0}, {960, 650}}},
      [](ShellWindow&) -> uikit::RenderFn {
        return [](uikit::Cx& cx) -> uikit::Element& { return cx.div(); };
      });
  ASSERT_TRUE(main);
  // Becomes true if the main window is ever asked to close. The handler's assignment also yields
  // true, so it would not hold the close back.
  bool main_closing = false;
  (*main)->on_should_close([&] { return main_closing = true; });

  ShellWindow* first = open_about_window(*app, "https://lumora.test/");
  ShellWindow* second = open_about_window(*app, "https://lumora.test/");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  // The main window and two About windows: a second request opens another window instead of
  // raising the first.
  EXPECT_EQ(app->app().windows().size(), 3u);
  auto* native = dynamic_cast<uikit::NativeWindow*>(&first->window());
  ASSERT_NE(native, nullptr);
  EXPECT_TRUE(native->widget()->isVisible());

  first->close();
  // Runs what the close may have queued in Qt, so the checks below see its full outcome.
  QCoreApplication::processEvents();
  EXPECT_FALSE(native->widget()->isVisible());
  EXPECT_FALSE(main_closing);
  EXPECT_FALSE(app->quitting());
  EXPECT_TRUE(dynamic_cast<uikit::NativeWindow&>((*main)->window()).widget()->isVisible());
  EXPECT_TRUE(dynamic_cast<uikit::NativeWindow&>(second->window()).widget()->isVisible());
}

}  // namespace
}  // namespace lumora::app
