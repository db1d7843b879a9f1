// The frame as the main window draws it while the user scrolls the photo grid: the program's
// whole root view (sidebar, top bar, the root's listeners and the real grid) in a 1600 x 1000
// window with 500, 1,000, 3,000 and 10,000 listed photos. Each frame is the render, layout
// and paint; beside its median stand the number of elements the frame built, the medians of
// its two halves and the median of the frame's own processor time (the time this thread ran,
// which another program on the same core does not lengthen), and the frame as a multiple of a
// full-window blit timed right after the frames (uikit/window_blit.hpp), the floor the machine
// gives any frame. Pictures arrive between frames (as the decoding threads deliver them),
// outside the timing. Every list is scrolled over the same places, so that the figures differ
// only by the length of the list. BM_LongListAgainstShort puts the 10,000-photo frame beside
// the 500-photo frame in one process, the two taking turns.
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
#include "uikit/window_blit.hpp"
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

// One frame at the next place of the scroll: the render, layout and paint timed, then the
// pictures it asked for answered and what the jobs handed back applied, outside the timing.
struct FrameTimes {
  double frame = 0;
  double build = 0;
  double paint = 0;
  double processor = 0;
};

class Scroller {
 public:
  explicit Scroller(std::size_t photo_count) : scene_(photo_count) {}

  FrameTimes frame() {
    below_top_ += scroll_step;
    if (below_top_ > first_place + places) below_top_ = first_place;
    app::Lumora& view = scene_.root.get();
    const double start_processor = thread_seconds();
    const Clock::time_point start = Clock::now();
    view.controls.grid_scroll_handle.set_offset({0, -below_top_});
    scene_.window.frame();
    const Clock::time_point built = Clock::now();
    {
      QPainter painter(&target_);
      scene_.window.paint(painter);
    }
    const Clock::time_point painted = Clock::now();
    const FrameTimes times{.frame = seconds_between(start, painted),
                           .build = seconds_between(start, built),
                           .paint = seconds_between(built, painted),
                           .processor = thread_seconds() - start_processor};
    scene_.pictures.answer_all();
    scene_.ui.run_pending();
    scene_.jobs.run_pending();
    return times;
  }
  std::size_t elements() const { return element_count(*scene_.window.root()); }

 private:
  Scene scene_;
  QImage target_{static_cast<int>(window_size.width), static_cast<int>(window_size.height),
                 QImage::Format_ARGB32_Premultiplied};
  float below_top_ = first_place;
};

void BM_RootFrameScrolling(benchmark::State& state) {
  Scroller scroller(static_cast<std::size_t>(state.range(0)));
  std::vector<double> frames, builds, paints, processor;
  for (auto _ : state) {
    const FrameTimes times = scroller.frame();
    state.SetIterationTime(times.frame);
    frames.push_back(times.frame);
    builds.push_back(times.build);
    paints.push_back(times.paint);
    processor.push_back(times.processor);
  }
  // In the same repetition as the frames, so on the same machine state.
  const double blit_ms = uikit::window_blit_ms(window_size);
  state.counters["frame_median_ms"] = median(frames) * 1000;
  state.counters["blit_median_ms"] = blit_ms;
  state.counters["frame_blits"] = median(frames) * 1000 / blit_ms;
  state.counters["build_median_ms"] = median(builds) * 1000;
  state.counters["paint_median_ms"] = median(paints) * 1000;
  state.counters["processor_median_ms"] = median(processor) * 1000;
  state.counters["elements"] = static_cast<double>(scroller.elements());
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

// The frame with the longer list against the frame with the shorter, in one process: the two
// scenes take turns, a run of frames over the same places each (the order turning from round
// to round, so that a drift of the machine falls on both alike), both scrolled through once
// before any is timed. Each round gives the ratio of the two runs' median frames; the figures
// are the smallest, median and largest ratio, by the frame's time and by its processor time.
constexpr int frames_a_run = 60;  // 2,220 px: the places of the scroll, about a fourth of them

void BM_LongListAgainstShort(benchmark::State& state) {
  Scroller shorter(static_cast<std::size_t>(state.range(0)));
  Scroller longer(static_cast<std::size_t>(state.range(1)));
  const int warm_frames = static_cast<int>(places / scroll_step) + 1;
  for (int i = 0; i < warm_frames; ++i) {
    (void)shorter.frame();
    (void)longer.frame();
  }
  std::vector<double> ratios, processor_ratios, shorter_ms, longer_ms;
  int round = 0;
  for (auto _ : state) {
    std::vector<double> frames[2], processor[2];
    for (int turn = 0; turn < 2; ++turn) {
      const int side = (turn + round) % 2;
      Scroller& scroller = side == 0 ? shorter : longer;
      for (int i = 0; i < frames_a_run; ++i) {
        const FrameTimes times = scroller.frame();
        frames[side].push_back(times.frame);
        processor[side].push_back(times.processor);
      }
    }
    const double short_frame = median(frames[0]), long_frame = median(frames[1]);
    state.SetIterationTime(long_frame);
    shorter_ms.push_back(short_frame * 1000);
    longer_ms.push_back(long_frame * 1000);
    ratios.push_back(long_frame / short_frame);
    processor_ratios.push_back(median(processor[1]) / median(processor[0]));
    ++round;
  }
  state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
  state.counters["ratio_median"] = median(ratios);
  state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
  state.counters["processor_ratio_median"] = median(processor_ratios);
  state.counters["shorter_median_ms"] = median(shorter_ms);
  state.counters["longer_median_ms"] = median(longer_ms);
  state.counters["pairs"] = static_cast<double>(ratios.size());
}
BENCHMARK(BM_LongListAgainstShort)
    ->Args({500, 10000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(21);

}  // namespace

BENCHMARK_MAIN();
