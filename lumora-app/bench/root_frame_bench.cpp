// The frame as the main window draws it while the user scrolls the photo grid: the program's
// whole root view (sidebar, top bar, the root's listeners and the real grid) in a 1600 x 1000
// window with 500, 1,000, 3,000 and 10,000 listed photos. Each frame is the render, layout
// and paint; beside its median stand the number of elements the frame built, the medians of
// its two halves and the median of the frame's own processor time (the time this thread ran,
// which another program on the same core does not lengthen). Pictures arrive between frames (as the
// decoding threads deliver them), outside the timing. Every list is scrolled over the same places,
// so that the figures differ only by the length of the list.
//
// Run on one core: taskset -c 2 build/release/lumora-app/lumora-app-bench-root_frame_bench

#include <benchmark/benchmark.h>
#include <time.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "bench_program.hpp"
#include "lumora/app/assets/embedded_assets.hpp"
#include "lumora/app/commands/root_view.hpp"
#include "lumora/app/shell/executor.hpp"
#include "lumora/app/shell/lumora.hpp"
#include "lumora/app/ui/root_render.hpp"
#include "uikit/executor.hpp"
#include "uikit/image.hpp"
#include "uikit/test_window.hpp"
#include "uikit/window_context.hpp"

namespace {

using namespace lumora;
using Clock = std::chrono::steady_clock;

constexpr uikit::Size window_size{1600, 1000};
constexpr float first_place = 2000;  // px below the top
constexpr float places = 8000;       // px scrolled through; the shortest list is longer
constexpr float scroll_step = 37;    // px a frame, as a wheel turn gives

// The frame as the main window draws it: the frame's bookkeeping (the paging check, the band's
// images kept and released, the cards' drag payloads), then the root render of the view.
uikit::Element& draw_root(uikit::Cx& cx, app::Lumora& view) {
  app::prepare_root_frame(view, cx.window().viewport());
  return ui::render_root(cx, std::as_const(view));
}

std::size_t element_count(const uikit::Element& element) {
  std::size_t count = 1;
  for (const uikit::Element* c = element.first_child(); c; c = c->next_sibling()) {
    count += element_count(*c);
  }
  return count;
}

struct Scene {
  explicit Scene(std::size_t photo_count) {
    app::Lumora& view = root.get();
    view.core.state.signed_in = true;
    view.core.state.items = bench::listed_photos(photo_count);
    view.core.state.has_more = false;  // the whole list is in: no paging while scrolling
    view.core.state.selection = {100004, 100017, 100250};
    view.frame.last_seen_item_count = photo_count;
    uikit::set_window_context(window, {.executor = &ui, .images = &cache, .assets = &assets});
    window.set_render(
        [this](uikit::Cx& cx) -> uikit::Element& { return draw_root(cx, root.get()); });
    settle();
  }
  ~Scene() { uikit::set_window_context(window, {}); }

  // The pictures asked for come in and are decoded, as between two frames of the program; what
  // the jobs handed back is applied.
  void settle() {
    window.frame();
    pictures.answer_all();
    ui.run_pending();
    jobs.run_pending();
  }

  app::EmbeddedAssets assets;
  uikit::TestWindow window{window_size};
  bench::DeferredPictures pictures;
  uikit::ManualExecutor ui;
  uikit::ImageCache cache{&pictures, nullptr, ui, uikit::inline_runner()};
  uikit::ManualExecutor jobs;  // where the jobs' outcomes come back
  // The program's executor: it releases the images that left the band.
  app::RootView root = app::make_root_view(
      {}, app::RootWiring{.window = &window, .make_executor = [this](app::Send send) {
                            return app::make_runtime_executor(jobs, std::move(send));
                          }});
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double seconds_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

double thread_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void BM_RootFrameScrolling(benchmark::State& state) {
  Scene scene(static_cast<std::size_t>(state.range(0)));
  QImage target(static_cast<int>(window_size.width), static_cast<int>(window_size.height),
                QImage::Format_ARGB32_Premultiplied);
  app::Lumora& view = scene.root.get();
  float below_top = first_place;
  std::vector<double> frames, builds, paints, processor;
  std::size_t elements = 0;
  for (auto _ : state) {
    below_top += scroll_step;
    if (below_top > first_place + places) below_top = first_place;
    const double start_processor = thread_seconds();
    const Clock::time_point start = Clock::now();
    view.controls.grid_scroll_handle.set_offset({0, -below_top});
    scene.window.frame();
    const Clock::time_point built = Clock::now();
    {
      QPainter painter(&target);
      scene.window.paint(painter);
    }
    const Clock::time_point painted = Clock::now();
    processor.push_back(thread_seconds() - start_processor);
    state.SetIterationTime(seconds_between(start, painted));
    frames.push_back(seconds_between(start, painted));
    builds.push_back(seconds_between(start, built));
    paints.push_back(seconds_between(built, painted));
    elements = element_count(*scene.window.root());
    scene.pictures.answer_all();
    scene.ui.run_pending();
    scene.jobs.run_pending();
  }
  state.counters["frame_median_ms"] = median(frames) * 1000;
  state.counters["build_median_ms"] = median(builds) * 1000;
  state.counters["paint_median_ms"] = median(paints) * 1000;
  state.counters["processor_median_ms"] = median(processor) * 1000;
  state.counters["elements"] = static_cast<double>(elements);
  state.counters["photos"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_RootFrameScrolling)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300)
    ->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
