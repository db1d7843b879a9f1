// Resident memory of the program with 3,000 listed photos: the real root view in a 1600 x 1000
// window, the list paged in from the fake photo service, the grid scrolled from top to bottom
// at 60 frames a second while the pictures come through the program's caching image client
// and are decoded on the pool as they arrive. Reported in MiB: VmRSS mid-scroll and at rest
// (the pictures of the last place in, a second and a bit without frames), and the peak
// (VmHWM); with the median frame of the scroll.
//
// Memory given back: the same grid scrolled from top to bottom and back three times, a brisker
// wheel at 60 frames a second, the pictures of each place answered and decoded as they come,
// released as they leave the band. VmRSS at rest after the first round trip and after the
// third, their ratio, and the decoded previews the window's cache still holds at each (those
// outside the band are what the band's bookkeeping failed to release).
//
// The service runs in a child process, so that its pictures are not counted here.
//
// Run: build/release/lumora-app/lumora-app-bench-memory_bench

#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench_program.hpp"
#include "fake_service/photo_service.hpp"
#include "lumora/api/client/api_client.hpp"
#include "lumora/app/commands/root_view.hpp"
#include "lumora/app/http/caching_http_client.hpp"
#include "lumora/app/shell/app_context.hpp"
#include "lumora/app/shell/executor.hpp"
#include "lumora/app/shell/lumora.hpp"
#include "lumora/app/ui/root_render.hpp"
#include "lumora/core/state/operations.hpp"
#include "lumora/core/token/token_store.hpp"
#include "lumora/core/updates/release_check.hpp"
#include "uikit/executor.hpp"
#include "uikit/image.hpp"
#include "uikit/test_window.hpp"

namespace {

using namespace lumora;
using Clock = std::chrono::steady_clock;

constexpr std::size_t photo_count = 3000;
constexpr uikit::Size window_size{1600, 1000};
constexpr float scroll_step = 120;  // px a frame: a brisk wheel
constexpr auto frame_interval = std::chrono::microseconds(16667);

using bench::status_mib;

// The photo service in a child process; its address comes back through a pipe. The child
// ends when the pipe it waits on closes, that is when this process ends or drops it.
class ServiceProcess {
 public:
  ServiceProcess() {
    int to_parent[2], to_child[2];
    if (pipe(to_parent) != 0 || pipe(to_child) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(to_parent[0]);
      close(to_child[1]);
      serve(to_parent[1], to_child[0]);
    }
    close(to_parent[1]);
    close(to_child[0]);
    hold_ = to_child[1];
    char buffer[128] = {};
    const ssize_t got = read(to_parent[0], buffer, sizeof buffer - 1);
    close(to_parent[0]);
    if (got > 0) base_url_.assign(buffer, static_cast<std::size_t>(got));
  }
  ~ServiceProcess() {
    if (hold_ >= 0) close(hold_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  const std::string& base_url() const { return base_url_; }

 private:
  [[noreturn]] static void serve(int report, int wait_on) {
    auto service = fake_service::PhotoService::start(
        fake_service::PhotoServiceConfig{.photo_count = photo_count});
    const std::string url = service ? service->base_url() : std::string();
    if (!url.empty() && write(report, url.data(), url.size()) < 0) _exit(1);
    close(report);
    char byte = 0;
    while (read(wait_on, &byte, 1) > 0) {
    }
    _exit(0);
  }

  pid_t pid_ = -1;
  int hold_ = -1;
  std::string base_url_;
};

// The frame as the main window draws it: the frame's bookkeeping, then the root render of the
// view.
uikit::Element& draw_root(uikit::Cx& cx, app::Lumora& view) {
  app::prepare_root_frame(view, cx.window().viewport());
  return ui::render_root(cx, std::as_const(view));
}

// What the core asked for, run on the view's executor as an update's effects would be.
void run_core(app::Lumora& view, Effects effects) {
  app::ShellEffects fx;
  fx.add(std::move(effects));
  app::run_on_view(view, std::move(fx));
}

app::AppContext context_for(const std::string& base_url, const std::string& user_agent) {
  app::AppContext context;
  context.api_client = *new_api_client_with_base(base_url, user_agent);
  context.token_store = std::make_unique<MemoryTokenStore>();
  return context;
}

struct Scene {
  explicit Scene(const std::string& base_url)
      : http(*net::HttpClient::build(core_agent)),
        pictures(std::make_shared<const std::filesystem::path>(cache_folder), http, core_agent),
        // The program's executor: requests on the runtime, answers handed back through `jobs`.
        root(app::make_root_view(
            context_for(base_url, core_agent),
            app::RootWiring{.window = &window, .make_executor = [this](app::Send send) {
                              return app::make_runtime_executor(jobs, std::move(send));
                            }})) {
    root.get().core.state.signed_in = true;
    uikit::set_executor(window, ui);
    uikit::set_image_cache(window, &cache);
    window.set_render(
        [this](uikit::Cx& cx) -> uikit::Element& { return draw_root(cx, root.get()); });
  }
  ~Scene() {
    uikit::set_image_cache(window, nullptr);
    std::filesystem::remove_all(cache_folder);
  }

  // Runs what the jobs and the decoding threads handed back, with the clock at real time.
  void take_in() {
    const Clock::time_point now = Clock::now();
    ui.advance(now - last_advance);
    last_advance = now;
    jobs.run_pending();
  }

  // Pages the whole list in, as scrolling to the end page after page would.
  bool list_everything() {
    app::Lumora& view = root.get();
    AppState& state = view.core.state;
    run_core(view, show_all(state));
    const Clock::time_point give_up = Clock::now() + std::chrono::seconds(120);
    while (Clock::now() < give_up) {
      take_in();
      if (!state.loading && !state.loading_more) {
        if (state.items.size() >= photo_count || !state.has_more) break;
        run_core(view, load_next_page(state, 0));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    view.frame.last_seen_item_count = state.items.size();
    return state.items.size() >= photo_count;
  }

  double paint_frame() {
    const Clock::time_point start = Clock::now();
    window.frame();
    {
      QPainter painter(&target);
      window.paint(painter);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
  }

  bool band_decoded() {
    for (const std::string& url : root.get().frame.band_image_urls) {
      const uikit::ImageEntry* entry = cache.find(uikit::image_source(url));
      if (!entry || entry->state == uikit::LoadState::Loading) return false;
    }
    return true;
  }

  // Scrolls from `from` to `to` (px below the top) `step` px a frame, at 60 frames a second,
  // taking in what came back after each frame; the time of each frame goes into `frames`.
  void scroll(float from, float to, float step, std::vector<double>* frames = nullptr) {
    const float direction = to >= from ? 1.0f : -1.0f;
    const float distance = std::abs(to - from);
    const auto count = static_cast<std::size_t>(std::ceil(distance / step));
    Clock::time_point next = Clock::now();
    for (std::size_t i = 0; i <= count; ++i) {
      const float moved = std::min(distance, step * static_cast<float>(i));
      root.get().controls.grid_scroll_handle.set_offset({0, -(from + direction * moved)});
      const double took = paint_frame();
      if (frames != nullptr) frames->push_back(took);
      next += frame_interval;
      std::this_thread::sleep_until(next);
      take_in();
    }
  }

  // The last place's pictures come in and are drawn, then a quiet second passes (the image
  // cache gives the heap back after one).
  void come_to_rest() {
    const Clock::time_point give_up = Clock::now() + std::chrono::seconds(10);
    while (!band_decoded() && Clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      take_in();
      if (window.dirty()) paint_frame();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    take_in();
  }

  // The listed photos' previews the cache holds decoded, and of those the ones outside the
  // band.
  struct Held {
    std::size_t decoded = 0;
    std::size_t outside_band = 0;
  };
  Held held() const {
    Held found;
    const std::set<std::string>& band = root.get().frame.band_image_urls;
    for (const Item& item : root.get().core.state.items) {
      const uikit::ImageEntry* entry = cache.find(uikit::image_source(item.preview_url));
      if (!entry || entry->state != uikit::LoadState::Loaded) continue;
      ++found.decoded;
      if (!band.contains(item.preview_url)) ++found.outside_band;
    }
    return found;
  }

  static inline const std::string core_agent = app_user_agent();
  std::filesystem::path cache_folder = [] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "lumora-memory-XXXXXX").string();
    return std::filesystem::path(mkdtemp(pattern.data()));
  }();
  uikit::TestWindow window{window_size};
  QImage target{static_cast<int>(window_size.width), static_cast<int>(window_size.height),
                QImage::Format_ARGB32_Premultiplied};
  net::HttpClient http;
  app::http::CachingHttpClient pictures;
  uikit::ManualExecutor ui;
  Clock::time_point last_advance = Clock::now();
  uikit::ImageCache cache{&pictures, nullptr, ui, uikit::thread_pool_runner()};
  uikit::ManualExecutor jobs;
  app::RootView root;
};

void BM_ResidentWhileScrollingThroughTheGrid(benchmark::State& state) {
  ServiceProcess service;
  if (service.base_url().empty()) return state.SkipWithError("the photo service did not start");
  double mid_scroll = 0, at_rest = 0, frame_median = 0;
  std::size_t frame_count = 0, heap_trims = 0;
  for (auto _ : state) {
    Scene scene(service.base_url());
    if (!scene.list_everything()) return state.SkipWithError("the list did not page in");
    app::Lumora& view = scene.root.get();
    scene.paint_frame();
    const float end = view.controls.grid_scroll_handle.max_offset().height;
    const auto frames_needed = static_cast<std::size_t>(end / scroll_step) + 1;

    std::vector<double> frames;
    const float middle = scroll_step * static_cast<float>(frames_needed / 2);
    scene.scroll(0, middle, scroll_step, &frames);
    mid_scroll = status_mib("VmRSS");
    scene.scroll(middle + scroll_step, end, scroll_step, &frames);
    scene.come_to_rest();
    at_rest = status_mib("VmRSS");
    heap_trims = scene.cache.heap_trims();

    std::sort(frames.begin(), frames.end());
    frame_median = frames[frames.size() / 2];
    frame_count = frames.size();
  }
  state.counters["resident_mid_scroll_MiB"] = mid_scroll;
  state.counters["resident_at_rest_MiB"] = at_rest;
  state.counters["resident_peak_MiB"] = status_mib("VmHWM");
  state.counters["frame_median_ms"] = frame_median * 1000;
  state.counters["frames"] = static_cast<double>(frame_count);
  state.counters["heap_trims"] = static_cast<double>(heap_trims);
}
BENCHMARK(BM_ResidentWhileScrollingThroughTheGrid)->Unit(benchmark::kSecond)->Iterations(1);

void BM_ResidentAfterScrollRoundTrips(benchmark::State& state) {
  constexpr float brisk_step = 240;  // px a frame
  ServiceProcess service;
  if (service.base_url().empty()) return state.SkipWithError("the photo service did not start");
  double first = 0, second = 0, third = 0;
  Scene::Held held_first, held_third;
  std::size_t band = 0, textures = 0;
  for (auto _ : state) {
    Scene scene(service.base_url());
    if (!scene.list_everything()) return state.SkipWithError("the list did not page in");
    scene.paint_frame();
    const float end = scene.root.get().controls.grid_scroll_handle.max_offset().height;
    for (int trip = 1; trip <= 3; ++trip) {
      scene.scroll(0, end, brisk_step);
      scene.scroll(end, 0, brisk_step);
      scene.come_to_rest();
      if (trip == 1) {
        first = status_mib("VmRSS");
        held_first = scene.held();
      } else if (trip == 2) {
        second = status_mib("VmRSS");
      } else {
        third = status_mib("VmRSS");
        held_third = scene.held();
      }
    }
    band = scene.root.get().frame.band_image_urls.size();
    textures = scene.cache.texture_count();
  }
  state.counters["first_pass_MiB"] = first;
  state.counters["second_pass_MiB"] = second;
  state.counters["third_pass_MiB"] = third;
  state.counters["third_to_first_ratio"] = first > 0 ? third / first : 0;
  state.counters["decoded_after_first"] = static_cast<double>(held_first.decoded);
  state.counters["decoded_after_third"] = static_cast<double>(held_third.decoded);
  state.counters["decoded_outside_band_after_third"] = static_cast<double>(held_third.outside_band);
  state.counters["band_urls"] = static_cast<double>(band);
  state.counters["textures"] = static_cast<double>(textures);
}
BENCHMARK(BM_ResidentAfterScrollRoundTrips)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
