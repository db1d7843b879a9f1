// The grid's previews through the program's image client, from a host that hangs on some of
// them.

#include <gtest/gtest.h>

#include <QColor>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "fake_service/fake_service.hpp"
#include "grid/grid_fixture.hpp"
#include "lumora/app/http/caching_http_client.hpp"
#include "test_support/run_task.hpp"
#include "ui/root_view_fixture.hpp"
#include "uikit/test_support.hpp"

namespace lumora::app {
namespace {

using namespace std::chrono_literals;
using fake_service::FakeService;
using fake_service::Reply;
using testing::GridFixture;

std::size_t hung_arrivals(const FakeService& host) {
  std::size_t count = 0;
  for (const auto& request : host.requests()) count += request.path == "/previews/hung.jpg";
  return count;
}

// The first twelve previews never come, more than one host may send at once. Scrolled away,
// their cards let them go with their connections, and the cards drawn now load from the same
// host.
TEST(HungPreviews, ScrolledAwayTheyGiveWayToTheCardsDrawnNow) {
  constexpr std::size_t hung = 12;
  static_assert(hung > net::max_transfers_per_host);
  // Held past every bound of the test: hung for as long as it runs.
  auto host = FakeService::start({.threads = 48, .hold_limit = 120s});
  ASSERT_TRUE(host);
  auto never = std::make_shared<fake_service::Gate>();
  host->route("GET", "/previews/hung.jpg",
              Reply{.content_type = "image/jpeg", .body = "late", .hold = never});
  host->route("GET", "/previews/photo.png",
              Reply{.content_type = "image/png", .body = uikit::png(8, 6, QColor(40, 120, 200))});
  auto http = net::HttpClient::build("test-agent/1.0", net::Lane::Images);
  ASSERT_TRUE(http);
  http::CachingHttpClient previews(nullptr, *http, "test-agent/1.0");

  GridFixture grid({1200, 800}, &previews);
  std::vector<Item> items = testing::listed_photos(400);
  for (Item& item : items) {
    const std::string n = "?n=" + std::to_string(item.id);
    item.preview_url =
        host->base_url() + (item.id <= hung ? "/previews/hung.jpg" : "/previews/photo.png") + n;
  }
  grid.state().items = items;
  grid.frame();
  ASSERT_TRUE(host->wait_for_requests(net::max_transfers_per_host, lumora::testing::task_bound));
  ASSERT_TRUE(testing::pump_images_until(
      grid.image_ui, [&] { return hung_arrivals(*host) >= net::max_transfers_per_host; }));

  grid.scroll_to(-12000);
  ASSERT_EQ(grid.view().frame.band_image_urls.count(items.front().preview_url), 0u);
  const bool band_loaded = testing::pump_images_until(grid.image_ui, [&] {
    grid.frame();
    for (const std::string& url : grid.view().frame.band_image_urls) {
      if (!grid.decoded(url)) return false;
    }
    return true;
  });
  EXPECT_TRUE(band_loaded) << "the cards drawn now wait behind the hung previews";
  // Each reply closes its connection: only a hung preview could keep one.
  EXPECT_TRUE(testing::pump_images_until(grid.image_ui,
                                         [&] { return host->client_connections_open() == 0; }))
      << host->client_connections_open() << " connections kept by the hung previews";
  EXPECT_LE(hung_arrivals(*host), hung);
  never->open();
}

}  // namespace
}  // namespace lumora::app
