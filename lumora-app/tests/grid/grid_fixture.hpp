#pragma once

// The photo grid on its own in a headless window, drawn where the root render puts it (the
// content area beside the 210-wide sidebar) after the frame's bookkeeping, as the program draws
// it, over a test view whose jobs are kept. An image cache whose pictures arrive at once; the
// images the bookkeeping lets go are dropped from it, as the program's executor does.

#include <QColor>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lumora/app/commands/root_view.hpp"
#include "lumora/app/ui/grid/photo_grid.hpp"
#include "lumora/app/ui/sidebar/sidebar.hpp"
#include "lumora/app/ui/widgets/theme.hpp"
#include "shell/test_view.hpp"
#include "ui/view_steps.hpp"
#include "uikit/http.hpp"
#include "uikit/image.hpp"
#include "uikit/test_support.hpp"
#include "uikit/test_window.hpp"

namespace lumora::app::testing {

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
  std::string picture_ = uikit::png(8, 6, QColor(40, 120, 200));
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

struct GridFixture {
  TestView t;
  InstantPictures pictures;
  uikit::ManualExecutor image_ui;
  std::unique_ptr<uikit::ImageCache> image_cache;
  uikit::ImageCache& cache;
  std::vector<Step> kept;  // taken from the view, not yet looked at

  // Pictures come from `http` when given, else at once from `pictures`. Signed in: the frame's
  // bookkeeping does nothing for a signed-out view.
  explicit GridFixture(uikit::Size viewport, uikit::HttpClient* http = nullptr,
                       TestViewOptions options = {})
      : t({}, with_viewport(options, viewport)),
        image_cache(std::make_unique<uikit::ImageCache>(http ? http : &pictures, nullptr, image_ui,
                                                        uikit::inline_runner())),
        cache(*image_cache) {
    uikit::set_image_cache(window(), &cache);
    uikit::set_executor(window(), *t.executor);
    view().core.state.signed_in = true;
    window().set_viewport(viewport);
    window().set_render([this](uikit::Cx& cx) -> uikit::Element& {
      prepare_root_frame(view(), cx.window().viewport());
      const Lumora& root = view();
      const float left = root.core.settings.sidebar_hidden ? 0.f : 210.f;
      uikit::Div& content = cx.div().absolute().top(0).right(0).bottom(0).left(left);
      content.child(ui::render_photo_grid(cx, root, cards));
      // The sidebar's place is left in the window's colour unless it is wanted.
      const ui::ThemePalette& palette = ui::palette_for_theme(root.core.settings.theme);
      uikit::Div& frame = cx.div()
                              .id("root")
                              .relative()
                              .size_full()
                              .bg(palette.window_background)
                              .font_family("Lato")
                              .text_size(13)
                              .child(content);
      if (with_sidebar && left > 0) frame.child(ui::render_sidebar(cx, root, palette));
      return frame;
    });
  }
  ~GridFixture() { uikit::set_image_cache(window(), nullptr); }

  // The program's frames build the band's cards only; a test of where every card goes asks
  // for all of them (the grid is the same either way, see the spacers' test).
  ui::CardsBuilt cards = ui::CardsBuilt::NearTheBand;
  bool with_sidebar = false;

  Lumora& view() { return t.view(); }
  AppState& state() { return t.view().core.state; }
  uikit::TestWindow& window() { return *t.window; }

  // A frame, then the decodes it started are finished and the images it let go dropped.
  void frame() {
    window().notify();
    window().frame();
    image_ui.run_pending();
    take_steps();
  }
  void scroll_to(float y) {
    view().controls.grid_scroll_handle.set_offset({0, y});
    frame();
  }
  // Every step kept since the last call, the frames' included, oldest first.
  std::vector<Step> steps() {
    take_steps();
    return std::exchange(kept, {});
  }
  bool cached(const std::string& url) const {
    return cache.find(uikit::image_source(url)) != nullptr;
  }
  bool decoded(const std::string& url) const {
    const uikit::ImageEntry* entry = cache.find(uikit::image_source(url));
    return entry && entry->state == uikit::LoadState::Loaded;
  }

 private:
  static TestViewOptions with_viewport(TestViewOptions options, uikit::Size viewport) {
    options.viewport = viewport;
    return options;
  }
  void take_steps() {
    for (Step& step : t.steps()) {
      if (const auto* release = std::get_if<step::ReleaseImages>(&step)) {
        for (const std::string& url : release->urls) cache.remove(uikit::image_source(url));
      }
      kept.push_back(std::move(step));
    }
  }
};

}  // namespace lumora::app::testing
