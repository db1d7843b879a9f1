// The grid with the fake photo service's feed and pictures, through the program's caching
// image client: the previews are painted inside their cards at two window widths. The frames
// are written next to the test program as grid-<width>.png.

#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <chrono>
#include <string>
#include <thread>

#include "fake_service/photo_service.hpp"
#include "grid/grid_fixture.hpp"
#include "http/http_test_support.hpp"
#include "lumora/app/app/effects_executor.hpp"
#include "lumora/app/http/caching_http_client.hpp"
#include "lumora/core/state/operations.hpp"
#include "lumora/core/updates/release_check.hpp"

namespace lumora::app {
namespace {

using namespace std::chrono_literals;
using testing::GridFixture;
using testing::pump_until;

TEST(GridPictures, PreviewsFromTheServiceFillTheirCards) {
  auto service =
      fake_service::PhotoService::start(fake_service::PhotoServiceConfig{.photo_count = 60});
  ASSERT_TRUE(service);
  auto http = net::HttpClient::build("test-agent/1.0");
  ASSERT_TRUE(http);
  testing::TempFolder cache_folder;
  http::CachingHttpClient pictures(
      std::make_shared<const std::filesystem::path>(cache_folder.path()), *http, "test-agent/1.0");

  for (const float width : {1000.f, 1800.f}) {
    SCOPED_TRACE(width);
    GridFixture grid({width, 760}, testing::Paging::Off, &pictures);
    Lumora& view = grid.view();
    if (width > 1000) view.settings.theme = Theme::White;  // both themes on the two frames
    auto client = new_api_client_with_base(service->base_url(), app_user_agent());
    ASSERT_TRUE(client);
    view.api_client = *client;
    run_effects(view, show_all(view.state));
    ASSERT_TRUE(pump_until(*grid.bare.executor, [&] { return !view.state.loading; }));
    ASSERT_EQ(view.state.items.size(), 30u);
    view.state.selection = {view.state.items[1].id};
    grid.frame();
    // Every picture of the band is in, within a bound.
    const bool loaded = pump_until(grid.image_ui, [&] {
      grid.window().notify();
      grid.window().frame();
      for (const std::string& url : view.band_image_urls) {
        if (!grid.decoded(url)) return false;
      }
      return true;
    });
    ASSERT_TRUE(loaded);
    grid.window().move_to({uikit::id("card", view.state.items[3].id)});
    const QImage frame = grid.window().render();
    const QString path = QDir(QCoreApplication::applicationDirPath())
                             .filePath(QString("grid-%1.png").arg(static_cast<int>(width)));
    EXPECT_TRUE(frame.save(path, "PNG")) << path.toStdString();

    // Inside each visible card, away from the tick, the preview covers the placeholder.
    const QColor placeholder =
        QColor::fromRgbF(ui::palette_for_theme(view.settings.theme).image_placeholder_background.r,
                         ui::palette_for_theme(view.settings.theme).image_placeholder_background.g,
                         ui::palette_for_theme(view.settings.theme).image_placeholder_background.b);
    for (const Item& item : view.state.items) {
      const auto box = grid.window().visible_bounds({uikit::id("card", item.id)});
      if (!box || box->size.height < 60) continue;
      const QColor inside = frame.pixelColor(static_cast<int>(box->left() + box->size.width * 0.7f),
                                             static_cast<int>(box->top() + box->size.height / 2));
      EXPECT_NE(inside, placeholder) << item.id;
    }
  }
}

}  // namespace
}  // namespace lumora::app
