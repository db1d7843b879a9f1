// The photo grid as the main window draws it while the user scrolls: 3,000 listed photos in a
// 1600 x 1000 window beside the sidebar, the paging check, the grid render, layout and paint
// of each frame. Pictures arrive between frames (as the decoding threads deliver them), so a
// frame pays for what enters the band (requests, textures) but not for decoding.
//
// Run on one core: taskset -c 2 build/release/lumora-app/lumora-app-bench-grid_bench

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench_program.hpp"
#include "lumora/app/app/lumora.hpp"
#include "lumora/app/ui/grid/infinite_scroll.hpp"
#include "lumora/app/ui/grid/photo_grid.hpp"
#include "uikit/executor.hpp"
#include "uikit/http.hpp"
#include "uikit/image.hpp"
#include "uikit/test_window.hpp"

namespace {

using namespace lumora;

constexpr std::size_t photo_count = 3000;
constexpr uikit::Size window_size{1600, 1000};

using bench::DeferredPictures;
using bench::NoShell;

struct Scene {
  uikit::TestWindow window{window_size};
  DeferredPictures pictures;
  uikit::ManualExecutor ui;
  uikit::ImageCache cache{&pictures, nullptr, ui, uikit::inline_runner()};
  NoShell shell;
  std::shared_ptr<uikit::ManualExecutor> hand_back_ui = std::make_shared<uikit::ManualExecutor>();
  app::RootView root;

  Scene() {
    app::Lumora& view = root.get();
    view.window = &window;
    // The cards reach the view through it, as in the program (their drag payloads).
    view.hand_back = app::HandBack<app::Lumora>(hand_back_ui, root.weak());
    view.state.signed_in = true;
    view.state.items = bench::listed_photos(photo_count);
    view.state.selection = {100004, 100017, 100250};
    view.last_seen_item_count = photo_count;
    uikit::set_image_cache(window, &cache);
    window.set_render([this](uikit::Cx& cx) -> uikit::Element& {
      app::Lumora& v = root.get();
      uikit::Div& content = cx.div().absolute().top(0).right(0).bottom(0).left(210);
      ui::load_more_if_scrolled_to_end(v);
      content.child(ui::render_photo_grid(cx, v, shell));
      return cx.div()
          .id("root")
          .relative()
          .size_full()
          .overflow_hidden()
          .font_family("Lato")
          .text_size(13)
          .line_height(1.5f)
          .child(content);
    });
    settle();
  }
  ~Scene() { uikit::set_image_cache(window, nullptr); }

  // The pictures asked for come in and are decoded, as between two frames of the program.
  void settle() {
    window.frame();
    pictures.answer_all();
    ui.run_pending();
  }

  std::size_t decoded() const {
    std::size_t count = 0;
    for (const Item& item : root.get().state.items) {
      const uikit::ImageEntry* entry = cache.find(uikit::image_source(item.preview_url));
      if (entry && entry->state == uikit::LoadState::Loaded) ++count;
    }
    return count;
  }
  bool decoded_within_band() const {
    const auto& band = root.get().band_image_urls;
    for (const Item& item : root.get().state.items) {
      if (cache.find(uikit::image_source(item.preview_url)) && !band.contains(item.preview_url)) {
        return false;
      }
    }
    return true;
  }
};

void BM_PhotoGridScrolling(benchmark::State& state) {
  Scene scene;
  QImage target(static_cast<int>(window_size.width), static_cast<int>(window_size.height),
                QImage::Format_ARGB32_Premultiplied);
  app::Lumora& view = scene.root.get();
  const float end = view.grid_scroll_handle.max_offset().height;
  float y = -2000;
  std::vector<double> frames;
  std::size_t most_decoded = 0;
  bool within_band = true;
  for (auto _ : state) {
    y -= 37;  // a new place every frame, as a wheel turn gives
    if (-y > end - 2000) y = -2000;
    const auto start = std::chrono::steady_clock::now();
    view.grid_scroll_handle.set_offset({0, y});
    scene.window.frame();
    {
      QPainter painter(&target);
      scene.window.paint(painter);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    frames.push_back(seconds);
    scene.pictures.answer_all();
    scene.ui.run_pending();
    most_decoded = std::max(most_decoded, scene.decoded());
    within_band = within_band && scene.decoded_within_band();
  }
  std::sort(frames.begin(), frames.end());
  state.counters["frame_median_ms"] = frames[frames.size() / 2] * 1000;
  state.counters["decoded_images"] = static_cast<double>(scene.decoded());
  state.counters["decoded_images_most"] = static_cast<double>(most_decoded);
  state.counters["band_urls"] = static_cast<double>(view.band_image_urls.size());
  state.counters["decoded_within_band"] = within_band ? 1 : 0;
}
BENCHMARK(BM_PhotoGridScrolling)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300)
    ->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
