// The photo grid as the main window draws it while the user scrolls: 3,000 listed photos in a
// 1600 x 1000 window beside the sidebar, the paging check, the grid render, layout and paint
// of each frame. Pictures arrive between frames (as the decoding threads deliver them), so a
// frame pays for what enters the band (requests, textures) but not for decoding. Beside the
// median frame, a full-window blit timed right after the frames (uikit/window_blit.hpp) and the
// frame as a multiple of it.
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
#include <utility>
#include <vector>

#include "bench_program.hpp"
#include "lumora/app/commands/root_view.hpp"
#include "lumora/app/shell/executor.hpp"
#include "lumora/app/shell/lumora.hpp"
#include "lumora/app/ui/grid/photo_grid.hpp"
#include "uikit/executor.hpp"
#include "uikit/http.hpp"
#include "uikit/image.hpp"
#include "uikit/test_window.hpp"
#include "uikit/window_blit.hpp"

namespace {

using namespace lumora;

constexpr std::size_t photo_count = 3000;
constexpr uikit::Size window_size{1600, 1000};

using bench::DeferredPictures;

// The frame as the main window draws it, for the grid alone: the frame's bookkeeping (the
// paging check, the band's images kept and released), then the grid's render of the view.
uikit::Element& draw_grid(uikit::Cx& cx, app::Lumora& view) {
  app::prepare_root_frame(view, cx.window().viewport());
  return ui::render_photo_grid(cx, std::as_const(view));
}

struct Scene {
  uikit::TestWindow window{window_size};
  DeferredPictures pictures;
  uikit::ManualExecutor ui;
  uikit::ImageCache cache{&pictures, nullptr, ui, uikit::inline_runner()};
  uikit::ManualExecutor hand_back_ui;
  // The program's executor: it releases the images that left the band.
  app::RootView root = app::make_root_view(
      {}, app::RootWiring{.window = &window, .make_executor = [this](app::Send send) {
                            return app::make_runtime_executor(hand_back_ui, std::move(send));
                          }});

  Scene() {
    app::Lumora& view = root.get();
    view.core.state.signed_in = true;
    view.core.state.items = bench::listed_photos(photo_count);
    view.core.state.selection = {100004, 100017, 100250};
    view.frame.last_seen_item_count = photo_count;
    uikit::set_image_cache(window, &cache);
    window.set_render([this](uikit::Cx& cx) -> uikit::Element& {
      uikit::Div& content = cx.div().absolute().top(0).right(0).bottom(0).left(210);
      content.child(draw_grid(cx, root.get()));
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
    for (const Item& item : root.get().core.state.items) {
      const uikit::ImageEntry* entry = cache.find(uikit::image_source(item.preview_url));
      if (entry && entry->state == uikit::LoadState::Loaded) ++count;
    }
    return count;
  }
  bool decoded_within_band() const {
    const auto& band = root.get().frame.band_image_urls;
    for (const Item& item : root.get().core.state.items) {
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
  const float end = view.controls.grid_scroll_handle.max_offset().height;
  float y = -2000;
  std::vector<double> frames;
  std::size_t most_decoded = 0;
  bool within_band = true;
  for (auto _ : state) {
    y -= 37;  // a new place every frame, as a wheel turn gives
    if (-y > end - 2000) y = -2000;
    const auto start = std::chrono::steady_clock::now();
    view.controls.grid_scroll_handle.set_offset({0, y});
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
  const double blit_ms = uikit::window_blit_ms(window_size);  // the same machine state
  state.counters["frame_median_ms"] = frames[frames.size() / 2] * 1000;
  state.counters["blit_median_ms"] = blit_ms;
  state.counters["frame_blits"] = frames[frames.size() / 2] * 1000 / blit_ms;
  state.counters["decoded_images"] = static_cast<double>(scene.decoded());
  state.counters["decoded_images_most"] = static_cast<double>(most_decoded);
  state.counters["band_urls"] = static_cast<double>(view.frame.band_image_urls.size());
  state.counters["decoded_within_band"] = within_band ? 1 : 0;
}
BENCHMARK(BM_PhotoGridScrolling)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300)
    ->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
