// The top bar over the fake service's feed, with the colour dropdown and then the
// recent-searches dropdown open, in both themes. The frames are written next to the test
// program as top-bar-{color,recent}-{white,dark}.png; the test checks that each dropdown is
// painted above the grid in its theme's colour.

#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <memory>
#include <string>

#include "lumora/app/http/caching_http_client.hpp"
#include "lumora/app/ui/widgets/theme.hpp"
#include "top_bar/top_bar_fixture.hpp"
#include "uikit/image.hpp"

namespace lumora::app {
namespace {

using testing::ServedTopBar;

QColor qcolor(uikit::Rgba c) { return QColor::fromRgbF(c.r, c.g, c.b); }

// The root on the service, with its pictures from it through the program's caching client.
struct PicturedRoot : ServedTopBar {
  std::unique_ptr<http::CachingHttpClient> pictures;
  uikit::ManualExecutor image_ui;
  std::unique_ptr<uikit::ImageCache> cache;

  explicit PicturedRoot(Theme theme) : ServedTopBar(theme) {
    auto client = net::HttpClient::build("test-agent/1.0");
    EXPECT_TRUE(client);
    pictures = std::make_unique<http::CachingHttpClient>(
        std::make_shared<const std::filesystem::path>(folder.path() / "images"), std::move(*client),
        "test-agent/1.0");
    cache = std::make_unique<uikit::ImageCache>(pictures.get(), nullptr, image_ui,
                                                uikit::inline_runner());
    uikit::set_image_cache(*window, cache.get());
  }
  ~PicturedRoot() { uikit::set_image_cache(*window, nullptr); }

  // Frames until every picture of the band is decoded, within a bound. The view's own answers
  // wait: a next page asked for meanwhile stays on its way in the pictures.
  bool pictures_in() {
    return testing::pump_images_until(image_ui, [this] {
      window->notify();
      window->frame();
      for (const std::string& url : view().frame.band_image_urls) {
        const uikit::ImageEntry* entry = cache->find(uikit::image_source(url));
        if (!entry || entry->state != uikit::LoadState::Loaded) return false;
      }
      return true;
    });
  }

  QImage save(const std::string& name) {
    const QImage frame = window->render();
    const QString path =
        QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromStdString(name));
    EXPECT_TRUE(frame.save(path, "PNG")) << path.toStdString();
    return frame;
  }
};

TEST(TopBarPictures, ColourMenuAndRecentSearchesOverTheGrid) {
  for (const Theme theme : {Theme::White, Theme::Dark}) {
    const std::string theme_name(theme_text(theme));
    SCOPED_TRACE(theme_name);
    PicturedRoot root(theme);
    Lumora& view = root.view();
    const ui::ThemePalette& palette = ui::palette_for_theme(theme);
    view.core.settings.recent_searches = {"black cat", "misty forest", "CATS", "sunset beach"};
    view.core.state.aspect_filter = Aspect::Landscape;
    ASSERT_TRUE(root.show_feed());
    ASSERT_TRUE(root.pictures_in());

    root.window->click({"color-field"});
    root.window->move_to({uikit::id("color", 2)});
    const QImage colours = root.save("top-bar-color-" + theme_name + ".png");
    const uikit::Bounds plain_entry = *root.window->bounds({uikit::id("color", 6)});
    EXPECT_EQ(colours.pixelColor(static_cast<int>(plain_entry.right() - 10),
                                 static_cast<int>(plain_entry.top() + 13)),
              qcolor(palette.menu_background));
    const uikit::Bounds hovered = *root.window->bounds({uikit::id("color", 2)});
    EXPECT_EQ(colours.pixelColor(static_cast<int>(hovered.right() - 10),
                                 static_cast<int>(hovered.top() + 13)),
              qcolor(palette.menu_hover_background));

    root.window->mouse_down({700, 600}, uikit::MouseButton::Right);  // closes the colour menu
    root.window->mouse_up({700, 600}, uikit::MouseButton::Right);
    root.click_into_search();
    root.window->type(view.controls.search_input, "cat");
    root.window->layout();
    root.window->move_to({uikit::id("recent", 2)});
    const QImage recent = root.save("top-bar-recent-" + theme_name + ".png");
    ASSERT_TRUE(root.window->find({"color-menu"}).empty());
    const uikit::Bounds row = *root.window->bounds({uikit::id("recent", 0)});
    EXPECT_EQ(
        recent.pixelColor(static_cast<int>(row.right() - 10), static_cast<int>(row.top() + 13)),
        qcolor(palette.menu_background));
  }
}

}  // namespace
}  // namespace lumora::app
