// The kit's image elements loading through the caching client from the fake photo service.

#include <gtest/gtest.h>

#include <QColor>
#include <thread>

#include "fake_service/photo_service.hpp"
#include "http/http_test_support.hpp"
#include "lumora/app/http/caching_http_client.hpp"
#include "uikit/cx.hpp"
#include "uikit/executor.hpp"
#include "uikit/image.hpp"
#include "uikit/test_window.hpp"

namespace lumora::app::http {
namespace {

using namespace std::chrono_literals;

// One start of the program's window: its own client, image cache and executor.
struct WindowStart {
  // The render callback captures this, so the object must stay where it was built. It writes
  // this->url because a plain url would name the constructor's parameter, which has been moved
  // from and is not captured.
  WindowStart(CacheFolder folder, const net::HttpClient& http, std::string url)
      : client(std::move(folder), http, "test-agent/1.0"), url(std::move(url)) {
    uikit::ensure_test_application();
    window = std::make_unique<uikit::TestWindow>(uikit::Size{320, 240});
    uikit::set_image_cache(*window, &cache);
    window->set_render([this](uikit::Cx& cx) -> uikit::Element& {
      return cx.div()
          .id("root")
          .size(320, 240)
          .bg(uikit::hex(0xffffff))
          .child(cx.img(this->url)
                     .id("photo")
                     .size(320, 240)
                     .with_loading(
                         [](uikit::Cx& c) -> uikit::Element& { return c.div().id("spinner"); })
                     .with_fallback([](uikit::Cx& c) -> uikit::Element& {
                       return c.text("failed").id("failed");
                     }));
    });
  }
  // Detaches the cache while the window still exists, since the window was given only a plain
  // pointer to it.
  ~WindowStart() { uikit::set_image_cache(*window, nullptr); }

  // Runs the UI side until the image has finished loading, within a bound.
  bool wait_until_loaded() {
    // The first layout comes before the polling because nothing in the loop asks for the image;
    // the loop only looks its entry up.
    window->layout();
    for (int i = 0; i < 2000; ++i) {
      // Work handed to the manual executor runs only when this is called, so without it a finished
      // load would not reach the cache entry.
      ui.run_pending();
      const uikit::ImageEntry* entry = cache.find(uikit::image_source(url));
      if (entry && entry->state != uikit::LoadState::Loading) {
        // Lays out again so that the tree shows the final state. A failed load also ends the wait,
        // with false, instead of using up the 10 seconds or more (2000 times 5 ms).
        window->layout();
        return entry->state == uikit::LoadState::Loaded;
      }
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }

  // The order of these members matters: the cache uses client and ui, so it comes after them and
  // is destroyed before them, and the window goes first of all.
  CachingHttpClient client;
  std::string url;
  uikit::ManualExecutor ui;
  uikit::ImageCache cache{&client, nullptr, ui, uikit::inline_runner()};
  std::unique_ptr<uikit::TestWindow> window;
};

TEST(ImageClientWiring, ARemoteImageShowsAndTheNextStartTakesItFromDisk) {
  auto service =
      fake_service::PhotoService::start(fake_service::PhotoServiceConfig{.photo_count = 3});
  ASSERT_TRUE(service);
  const fake_service::Photo& photo = service->library().catalogue().photos.front();
  const std::string url =
      service->base_url() + "/images/preview/" + std::to_string(photo.id) + ".jpg";
  auto http = net::HttpClient::build("test-agent/1.0");
  ASSERT_TRUE(http);
  testing::TempFolder cache_folder;
  const auto folder = std::make_shared<const std::filesystem::path>(cache_folder.path());

  QImage first_frame;
  {
    // The inner scope ends the first start, with its window and in-memory cache, before the second
    // begins. The frame is copied out because it is compared later.
    WindowStart start(folder, *http, url);
    ASSERT_TRUE(start.wait_until_loaded()) << start.window->dump_tree();
    EXPECT_NE(start.window->element({"photo"}), nullptr);
    first_frame = start.window->render();
  }
  ASSERT_EQ(service->requests().size(), 1u);
  EXPECT_EQ(service->requests()[0].target, "/images/preview/" + std::to_string(photo.id) + ".jpg");
  EXPECT_TRUE(std::filesystem::exists(cache_file_path(cache_folder.path(), url)));
  // The picture is painted in the photo's palette, never plain white.
  const QColor centre = first_frame.pixelColor(160, 120);
  EXPECT_NE(centre, QColor(Qt::white));

  // Forgets the first download, so a request seen at the end can only come from the second start.
  service->clear_requests();
  // Shares only the folder, the HTTP client and the URL with the first start; its ImageCache is
  // new, so the picture has to come from the file.
  WindowStart again(folder, *http, url);
  ASSERT_TRUE(again.wait_until_loaded()) << again.window->dump_tree();
  const QImage second_frame = again.window->render();
  EXPECT_EQ(second_frame, first_frame);
  EXPECT_TRUE(service->requests().empty()) << "the second start reads the disk only";
  if (const char* out = std::getenv("LUMORA_RENDER_OUT")) second_frame.save(out);
}

}  // namespace
}  // namespace lumora::app::http
