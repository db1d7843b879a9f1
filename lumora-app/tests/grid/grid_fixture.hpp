#pragma once

// The photo grid on its own in a headless window, drawn where the root render puts it (the
// content area beside the 210-wide sidebar), with an image cache whose pictures arrive at
// once, and an application that writes down the popup menus it is asked to open.

#include <QBuffer>
#include <QImage>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/root_fixture.hpp"
#include "support/test_application.hpp"
#include "lumora/app/shell/application.hpp"
#include "lumora/app/ui/grid/infinite_scroll.hpp"
#include "lumora/app/ui/grid/photo_grid.hpp"
#include "lumora/app/ui/widgets/theme.hpp"
#include "uikit/http.hpp"
#include "uikit/image.hpp"
#include "uikit/test_window.hpp"

namespace lumora::app::testing {

inline std::string png_bytes(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor(40, 120, 200));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

// Answers every request at once with the same small picture, and remembers what was asked.
class InstantPictures final : public uikit::HttpClient {
 public:
  std::vector<std::string> asked;
  std::string user_agent() const override { return "grid-test"; }
  std::optional<std::string> proxy() const override { return std::nullopt; }
  void send(uikit::HttpRequest request, uikit::HttpCallback done) override {
    asked.push_back(request.url);
    done(uikit::HttpResponse{.status = 200, .body = picture_});
  }

 private:
  std::string picture_ = png_bytes(8, 6);
};

inline std::string preview_url(std::uint64_t id) {
  return "https://img.test/preview/" + std::to_string(id) + ".jpg";
}

// Photos 1..count with the ratio the function gives each index (none: no ratio).
inline std::vector<Item> listed_photos(
    std::size_t count, const std::function<std::optional<double>(std::size_t)>& ratio =
                           [](std::size_t) { return 1.5; }) {
  std::vector<Item> items;
  for (std::size_t i = 0; i < count; ++i) {
    Item item;
    item.id = i + 1;
    item.preview_url = preview_url(item.id);
    item.full_url = "https://img.test/full/" + std::to_string(item.id) + ".jpg";
    item.preview_ratio = ratio(i);
    items.push_back(std::move(item));
  }
  return items;
}

enum class Paging { Off, On };

struct GridFixture {
  BareRoot bare;
  TestApplication shell{*bare.executor};
  InstantPictures pictures;
  uikit::ManualExecutor image_ui;
  std::unique_ptr<uikit::ImageCache> image_cache;
  uikit::ImageCache& cache;

  // Pictures come from `http` when given, else at once from `pictures`.
  explicit GridFixture(uikit::Size viewport, Paging paging = Paging::Off,
                       uikit::HttpClient* http = nullptr)
      : image_cache(std::make_unique<uikit::ImageCache>(http ? http : &pictures, nullptr, image_ui,
                                                        uikit::inline_runner())),
        cache(*image_cache) {
    uikit::set_image_cache(window(), &cache);
    window().set_viewport(viewport);
    window().set_render([this, paging](uikit::Cx& cx) -> uikit::Element& {
      Lumora& root = view();
      const float left = root.settings.sidebar_hidden ? 0.f : 210.f;
      uikit::Div& content = cx.div().absolute().top(0).right(0).bottom(0).left(left);
      if (paging == Paging::On) ui::load_more_if_scrolled_to_end(root);
      content.child(ui::render_photo_grid(cx, root, shell));
      // The sidebar's place is left in the window's colour.
      return cx.div()
          .id("root")
          .relative()
          .size_full()
          .bg(ui::palette_for_theme(root.settings.theme).window_background)
          .font_family("Lato")
          .text_size(13)
          .child(content);
    });
  }
  ~GridFixture() { uikit::set_image_cache(window(), nullptr); }

  Lumora& view() { return bare.view(); }
  uikit::TestWindow& window() { return *bare.window; }

  // A frame, then the decodes it started are finished.
  void frame() {
    window().notify();
    window().frame();
    image_ui.run_pending();
  }
  void scroll_to(float y) {
    view().grid_scroll_handle.set_offset({0, y});
    frame();
  }
  bool cached(const std::string& url) const {
    return cache.find(uikit::image_source(url)) != nullptr;
  }
  bool decoded(const std::string& url) const {
    const uikit::ImageEntry* entry = cache.find(uikit::image_source(url));
    return entry && entry->state == uikit::LoadState::Loaded;
  }
};

}  // namespace lumora::app::testing
