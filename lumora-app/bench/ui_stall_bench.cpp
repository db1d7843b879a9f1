// The longest the UI thread stays away from its event loop while the program works: the root
// view in a 1600 x 1000 window on a real Qt event loop (offscreen), its jobs on the network
// runtime, pictures and photos from a loopback service, measured with the stall meter from the
// moment the work is asked for until it is over:
// - a bulk download of 100 selected photos into a ledger that already holds 5,000 entries
//   (loaded at the start), until the completion toast shows and every job has ended;
// - a mood board of 30 selected photos, until it is written and shown in its folder;
// - a drag out of the window of 20 photos from a service that answers each after 100 to
//   200 ms: the drag starts, then the drop asks for the files (the wait runs the events);
// - a start with a keyring that takes a second to answer, until the view is signed in;
// - the image cache's heap trim after a scroll through 3,000 photos and back at 60 frames a
//   second: from the last frame of the round trip until the trim has run (the pictures of the
//   place the scroll stopped at come in and are drawn first, so the figure bounds the trim's
//   stall from above), after each of three round trips.
// Each scene is built anew for every iteration, outside the timing; the real time is the
// work's. The figure is `longest_stall_ms`, the longest of all iterations (five bulk downloads,
// three of each other work, three trims).
//
// The process shares two heaps among its threads, as the program does, and uses Qt's offscreen
// platform, a session bus that is not there (nothing is shown in a real file manager) and a
// stand-in for xdg-open.
//
// Run: build/release/lumora-app/lumora-app-bench-ui_stall_bench

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fake_service/fake_service.hpp"
#include "fake_service/jpeg.hpp"
#include "lumora/api/client/api_client.hpp"
#include "lumora/app/assets/embedded_assets.hpp"
#include "lumora/app/commands/root_view.hpp"
#include "lumora/app/http/caching_http_client.hpp"
#include "lumora/app/main/qt_application.hpp"
#include "lumora/app/main/startup.hpp"
#include "lumora/app/shell/executor.hpp"
#include "lumora/app/shell/lumora.hpp"
#include "lumora/app/shell/texts.hpp"
#include "lumora/app/ui/root_render.hpp"
#include "lumora/core/ledger/ledger.hpp"
#include "lumora/core/token/token_store.hpp"
#include "platform/fake_opener.hpp"
#include "shell/runtime_fixture.hpp"
#include "test_support/files.hpp"
#include "uikit/event_loop.hpp"
#include "uikit/executor.hpp"
#include "uikit/fonts.hpp"
#include "uikit/heap.hpp"
#include "uikit/image.hpp"
#include "uikit/native_window.hpp"
#include "uikit/stall_meter.hpp"
#include "uikit/window_context.hpp"

namespace {

using namespace lumora;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using app::testing::fixed_now;
using app::testing::photo;

constexpr uikit::Size window_size{1600, 1000};
constexpr auto work_limit = 60s;  // a scene that takes longer has hung

// A photo as a page of the service lists it, of varied heights, on the loopback service.
Item listed_photo(std::uint64_t id, const std::string& base_url) {
  Item item = photo(id, base_url);
  item.preview_width = 400;
  item.preview_height = 200 + static_cast<std::uint32_t>((id * 37) % 400);
  item.description = "forest, lake, morning mist";
  item.license_id = 1;
  return item;
}

std::string preview_jpeg(const Item& item) {
  return fake_service::render_jpeg(fake_service::PictureSpec{
      .width = item.preview_width.value_or(400),
      .height = item.preview_height.value_or(300),
      .palette = {{static_cast<std::uint8_t>(40 + item.id % 150), 110, 170}, {230, 200, 60}},
      .seed = item.id});
}

// A keyring that takes its time to answer the start's read.
class SlowKeyring final : public TokenStore {
 public:
  SlowKeyring(std::string token, std::chrono::milliseconds delay)
      : token_(std::move(token)), delay_(delay) {}
  std::optional<std::string> load() override {
    std::this_thread::sleep_for(delay_);
    return token_;
  }
  Result<void> save(std::string_view) override { return {}; }
  Result<void> clear() override { return {}; }

 private:
  std::string token_;
  std::chrono::milliseconds delay_;
};

// The root view in a window of its own, as the main window draws it, on the Qt event loop:
// the UI executor is Qt's, the jobs run on the network runtime and are counted while they run.
class Scene {
 public:
  struct Options {
    std::unique_ptr<TokenStore> token_store{};  // none: nobody signed in
    std::optional<std::string> api_base_url{};  // none: the loopback service
    std::size_t ledger_entries = 0;             // written before the start
  };

  explicit Scene(Options options)
      : server_(fake_service::FakeService::start(fake_service::Options{.threads = 32})),
        pictures_(std::make_shared<const fs::path>(dir_.path() / "images"),
                  *net::HttpClient::build(app_user_agent()), app_user_agent()) {
    app::AppContext context = app::testing::runtime_context(
        dir_.path(), options.api_base_url.value_or(server_->base_url()));
    context.token_store =
        options.token_store ? std::move(options.token_store) : std::make_unique<MemoryTokenStore>();
    if (options.ledger_entries > 0) write_ledger(*context.ledger_path, options.ledger_entries);
    window_ = std::make_unique<uikit::NativeWindow>(
        kit_, uikit::WindowOptions{.title = "Lumora", .bounds = uikit::Bounds{{0, 0}, window_size}},
        [this](uikit::Cx& cx) -> uikit::Element& {
          if (!root_) return cx.div();
          app::Lumora& view = root_->get();
          app::prepare_root_frame(view, cx.window().viewport());
          return ui::render_root(cx, std::as_const(view));
        });
    uikit::set_window_context(*window_,
                              {.executor = &ui_, .images = &images_, .assets = &assets()});
    root_.emplace(app::make_root_view(
        std::move(context),
        app::RootWiring{.window = window_.get(),
                        .platform = &platform_,
                        .make_executor = [this](app::Send send) {
                          return app::make_runtime_executor(ui_, std::move(send), [this] {
                            running_->fetch_add(1);
                            return std::shared_ptr<void>(
                                nullptr, [counter = running_](void*) { counter->fetch_sub(1); });
                          });
                        }}));
    window_->focus(view().controls.focus_handle);
  }

  ~Scene() {
    root_.reset();  // before the window that draws it and the executor its jobs report to
    window_.reset();
  }

  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  app::Lumora& view() { return root_->get(); }
  AppState& state() { return view().core.state; }
  void send(app::Msg msg) { view().controls.send(std::move(msg)); }
  void start() { app::start_root_view(*root_); }
  fs::path folder() const { return dir_.path() / "Pictures"; }
  bool jobs_ended() const { return running_->load() == 0; }
  std::size_t heap_trims() const { return images_.heap_trims(); }

  // Scrolls the grid from `from` to `to` (px below the top) `step` px a frame at 60 frames a
  // second, the events running between the frames.
  void scroll(float from, float to, float step) {
    constexpr auto frame_interval = std::chrono::microseconds(16667);
    const float direction = to >= from ? 1.0f : -1.0f;
    const float distance = std::abs(to - from);
    const auto frames = static_cast<int>(std::ceil(distance / step));
    Clock::time_point next = Clock::now();
    for (int i = 0; i <= frames; ++i) {
      const float moved = std::min(distance, step * static_cast<float>(i));
      view().controls.grid_scroll_handle.set_offset({0, -(from + direction * moved)});
      next += frame_interval;
      (void)uikit::run_events_until([] { return false; }, next - Clock::now());
    }
  }

  bool toast_starting_with(std::string_view text) {
    const std::vector<Toast>& toasts = view().core.toasts;
    return std::any_of(toasts.begin(), toasts.end(),
                       [&](const Toast& toast) { return toast.message.starts_with(text); });
  }

  // Photos first + 0 .. count - 1, their pictures and photos served (each photo after `delay`
  // when given).
  std::vector<Item> serve(std::uint64_t first, std::size_t count, std::string photo_bytes,
                          std::function<std::chrono::milliseconds(std::uint64_t)> delay = {}) {
    std::vector<Item> items;
    for (std::uint64_t id = first; id < first + count; ++id) {
      Item item = listed_photo(id, base_url_);
      server_->route("GET", "/preview/" + std::to_string(id),
                     fake_service::Reply{.content_type = "image/jpeg", .body = preview_jpeg(item)});
      server_->route(
          "GET", "/full/" + std::to_string(id),
          fake_service::Reply{
              .content_type = "image/jpeg", .body = photo_bytes, .delay = delay ? delay(id) : 0ms});
      items.push_back(std::move(item));
    }
    return items;
  }

  // Started signed out; then listed as a signed-in grid with `selected` chosen, and drawn
  // until the pictures of its band are in. False when the start or the pictures hung.
  bool list(std::vector<Item> items, const std::set<std::uint64_t>& selected,
            std::size_t ledger_entries = 0) {
    start();
    if (!wait([&] {
          return !view().core.token_loading && state().ledger_entries.size() >= ledger_entries;
        })) {
      return false;
    }
    AppState& listed = state();
    listed.signed_in = true;
    listed.token = "bench-token";
    listed.items = std::move(items);
    listed.has_more = false;
    listed.selection = selected;
    view().frame.last_seen_item_count = listed.items.size();
    app::run_on_view(view(), {});
    return wait([&] { return band_drawn(); }) && quiet();
  }

  // Runs the events until `done` holds; false after the limit.
  static bool wait(const std::function<bool()>& done, std::chrono::nanoseconds limit = work_limit) {
    return uikit::run_events_until(done, limit);
  }
  // A while of nothing but the events, for what is still on its way to settle.
  static bool quiet() {
    (void)uikit::run_events_until([] { return false; }, 100ms);
    return true;
  }

 private:
  static const uikit::AssetSource& assets() {
    static const app::EmbeddedAssets embedded;
    return embedded;
  }

  bool band_drawn() {
    const std::set<std::string>& band = view().frame.band_image_urls;
    if (band.empty()) return false;
    return std::all_of(band.begin(), band.end(), [&](const std::string& url) {
      const uikit::ImageEntry* entry = images_.find(uikit::image_source(url));
      return entry != nullptr && entry->state != uikit::LoadState::Loading;
    });
  }

  void write_ledger(const fs::path& path, std::size_t count) const {
    Ledger ledger;
    ledger.entries.reserve(count);
    for (std::uint64_t id = 1; id <= count; ++id) {
      Item item = listed_photo(id, base_url_);
      ledger.entries.push_back(new_ledger_entry(
          std::move(item), std::nullopt, folder() / (std::to_string(id) + ".jpg"), fixed_now));
    }
    if (!save_ledger(ledger, path)) std::abort();
  }

  lumora::testing::TempDir dir_;
  std::unique_ptr<fake_service::FakeService> server_;
  std::string base_url_ = server_->base_url();
  app::testing::RecordingPlatform platform_;
  uikit::QtExecutor ui_;
  app::http::CachingHttpClient pictures_;
  uikit::ImageCache images_{&pictures_, &assets(), ui_};
  uikit::App kit_;
  std::shared_ptr<std::atomic<int>> running_ = std::make_shared<std::atomic<int>>(0);
  std::unique_ptr<uikit::NativeWindow> window_;
  std::optional<app::RootView> root_;
};

// What one benchmark does in each iteration: a scene made ready outside the timing, the work
// asked for, what tells that it is over, what its outcome must be (an error, or none) and what
// is left to wait for before the scene goes, outside the timing again.
struct Case {
  std::function<std::unique_ptr<Scene>()> prepare;
  std::function<void(Scene&)> work;
  std::function<bool(Scene&)> done;
  std::function<std::optional<std::string>(Scene&)> check = [](Scene&) { return std::nullopt; };
  std::function<void(Scene&)> finish = [](Scene&) {};
};

double ms(std::chrono::nanoseconds d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Each iteration: the events queued while the scene was made are run first, so that only the
// work's own stalls count; then the meter watches from the work's start to its end, and a
// little after, so that a stall that began just before the end is seen whole. Reports the
// longest stall of all iterations and the median time the work took.
void run_case(benchmark::State& state, const Case& c) {
  uikit::StallMeter meter;
  double longest = 0;
  std::vector<double> took;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<Scene> scene = c.prepare();
    if (!scene) {
      state.SkipWithError("the scene did not settle");
      break;
    }
    Scene::quiet();
    meter.reset();
    state.ResumeTiming();
    const Clock::time_point start = Clock::now();
    c.work(*scene);
    const bool ended = Scene::wait([&] { return c.done(*scene); });
    const Clock::time_point end = Clock::now();
    state.PauseTiming();
    if (!ended) {
      state.SkipWithError("the work did not end in time");
      break;
    }
    Scene::quiet();
    longest = std::max(longest, ms(meter.longest()));
    took.push_back(ms(end - start));
    if (const std::optional<std::string> wrong = c.check(*scene)) {
      state.SkipWithError(wrong->c_str());
      break;
    }
    c.finish(*scene);
    scene.reset();
    state.ResumeTiming();
  }
  std::sort(took.begin(), took.end());
  state.counters["longest_stall_ms"] = longest;
  state.counters["work_median_ms"] = took.empty() ? 0 : took[took.size() / 2];
  state.counters["repetitions"] = static_cast<double>(took.size());
}

std::string photo_of(std::size_t bytes) { return std::string(bytes, '\x5a'); }

void BulkDownloadIntoALongLedger(benchmark::State& state) {
  constexpr std::size_t ledger = 5000, selected = 100;
  Case c;
  c.prepare = []() -> std::unique_ptr<Scene> {
    auto scene = std::make_unique<Scene>(Scene::Options{.ledger_entries = ledger});
    std::vector<Item> items = scene->serve(10001, 150, photo_of(256 << 10));
    std::set<std::uint64_t> chosen;
    for (std::size_t i = 0; i < selected; ++i) chosen.insert(items[i].id);
    if (!scene->list(std::move(items), chosen, ledger)) return nullptr;
    return scene;
  };
  c.work = [](Scene& scene) { scene.send(app::msg::DownloadSelection{}); };
  c.done = [](Scene& scene) {
    return scene.toast_starting_with(app::download_complete_text) && scene.jobs_ended();
  };
  c.check = [](Scene& scene) -> std::optional<std::string> {
    if (scene.state().ledger_entries.size() == ledger + selected) return std::nullopt;
    return "the ledger does not hold every download";
  };
  // The metadata files are written by jobs nobody waits for.
  c.finish = [](Scene& scene) {
    (void)Scene::wait([&] {
      std::size_t written = 0;
      for (const auto& file : fs::directory_iterator(scene.folder())) {
        written += file.path().extension() == ".json" ? 1 : 0;
      }
      return written >= selected;
    });
  };
  run_case(state, c);
}
// The longest of five downloads: a stall that comes in one of a few is seen.
BENCHMARK(BulkDownloadIntoALongLedger)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void MoodBoardOfTheSelection(benchmark::State& state) {
  constexpr std::size_t selected = 30;
  Case c;
  c.prepare = []() -> std::unique_ptr<Scene> {
    auto scene = std::make_unique<Scene>(Scene::Options{});
    std::vector<Item> items = scene->serve(20001, 60, photo_of(4096));
    std::set<std::uint64_t> chosen;
    for (std::size_t i = 0; i < selected; ++i) chosen.insert(items[i * 2].id);
    if (!scene->list(std::move(items), chosen)) return nullptr;
    return scene;
  };
  c.work = [](Scene& scene) { scene.send(app::msg::BuildMoodBoard{app::BoardOf::Selection}); };
  c.done = [](Scene& scene) {
    return scene.toast_starting_with("Mood board saved") && scene.jobs_ended();
  };
  c.check = [](Scene& scene) -> std::optional<std::string> {
    const fs::path boards = scene.folder() / "Mood boards";
    if (fs::is_directory(boards)) {
      for (const auto& board : fs::directory_iterator(boards)) {
        if (fs::is_regular_file(board.path() / "board.html")) return std::nullopt;
      }
    }
    return "no board.html was written";
  };
  run_case(state, c);
}
BENCHMARK(MoodBoardOfTheSelection)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void DragOutFromASlowService(benchmark::State& state) {
  constexpr std::uint64_t first = 30001;
  constexpr std::size_t dragged = 20;
  std::vector<std::uint64_t> ids;
  for (std::uint64_t id = first; id < first + dragged; ++id) ids.push_back(id);
  std::optional<std::optional<std::vector<fs::path>>> dropped;
  Case c;
  c.prepare = [&]() -> std::unique_ptr<Scene> {
    dropped.reset();
    auto scene = std::make_unique<Scene>(Scene::Options{});
    // Each photo answered 100 to 200 ms after it is asked for.
    std::vector<Item> items = scene->serve(first, 40, photo_of(256 << 10), [](std::uint64_t id) {
      return std::chrono::milliseconds(100 + (id * 53) % 101);
    });
    if (!scene->list(std::move(items), {})) return nullptr;
    return scene;
  };
  // As the platform does it: the drag starts in one event; the drop, in a later one, asks for
  // the files and waits for them with the events running.
  c.work = [&](Scene& scene) {
    QTimer::singleShot(0, [&] { scene.send(app::msg::StartCardDrag{ids}); });
    QTimer::singleShot(0, [&] { dropped = scene.view().controls.drag_out_files(ids); });
  };
  c.done = [&](Scene&) { return dropped.has_value(); };
  c.check = [&](Scene&) -> std::optional<std::string> {
    if (*dropped && (*dropped)->size() == dragged) return std::nullopt;
    return "the drop did not get every file";
  };
  run_case(state, c);
}
BENCHMARK(DragOutFromASlowService)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void StartWithASlowKeyring(benchmark::State& state) {
  constexpr std::size_t ledger = 5000;
  std::size_t ledger_after_start = 0;
  Case c;
  c.prepare = []() -> std::unique_ptr<Scene> {
    // The service is not reached: only the keyring's wait matters.
    auto scene = std::make_unique<Scene>(
        Scene::Options{.token_store = std::make_unique<SlowKeyring>("bench-token", 1000ms),
                       .api_base_url = app::testing::dead_base_url(),
                       .ledger_entries = ledger});
    Scene::quiet();  // the window's first frames
    return scene;
  };
  c.work = [](Scene& scene) { scene.start(); };
  c.done = [](Scene& scene) { return !scene.view().core.token_loading && scene.state().signed_in; };
  c.check = [&](Scene& scene) -> std::optional<std::string> {
    ledger_after_start = scene.state().ledger_entries.size();
    return std::nullopt;
  };
  run_case(state, c);
  // Of the ledger's 5,000 downloads, those the view knows once signed in.
  state.counters["ledger_entries_after_start"] = static_cast<double>(ledger_after_start);
}
BENCHMARK(StartWithASlowKeyring)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The image cache gives the heap back once a second has passed without images freed; the trim
// runs on the UI thread, so the longer it takes over a heap that thousands of pictures went
// through, the longer the window cannot answer. Three round trips through the whole grid, a
// brisk wheel; after each, the meter watches from the last frame until the trim has run.
void HeapTrimAfterScrollRoundTrips(benchmark::State& state) {
  constexpr std::size_t photos = 3000;
  constexpr float step = 240;  // px a frame
  constexpr int trips = 3;
  uikit::StallMeter meter;
  double longest = 0;
  int trims = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto scene = std::make_unique<Scene>(Scene::Options{});
    if (!scene->list(scene->serve(40001, photos, photo_of(4096)), {})) {
      state.SkipWithError("the scene did not settle");
      break;
    }
    const float end = scene->view().controls.grid_scroll_handle.max_offset().height;
    state.ResumeTiming();
    for (int trip = 0; trip < trips; ++trip) {
      scene->scroll(0, end, step);
      scene->scroll(end, 0, step);
      const std::size_t before = scene->heap_trims();
      meter.reset();
      if (!Scene::wait([&] { return scene->heap_trims() > before; }, 10s)) {
        state.SkipWithError("the heap was not trimmed after the scroll");
        return;
      }
      Scene::quiet();
      longest = std::max(longest, ms(meter.longest()));
      ++trims;
    }
    state.PauseTiming();
    scene.reset();
    state.ResumeTiming();
  }
  state.counters["longest_stall_ms"] = longest;
  state.counters["repetitions"] = trims;
}
BENCHMARK(HeapTrimAfterScrollRoundTrips)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  uikit::limit_heap_arenas(2);  // as the program's start does, before any thread
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Loopback only: a proxy from the environment must not catch these requests.
  setenv("no_proxy", "127.0.0.1,localhost", 1);
  setenv("NO_PROXY", "127.0.0.1,localhost", 1);
  // No file manager on a bus: a board is "shown" by the stand-in for xdg-open below.
  const fs::path nowhere = fs::temp_directory_path() / "lumora-ui-stall-no-bus";
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + nowhere.string()).c_str(), 1);
  const lumora::testing::TempDir opened;
  const lumora::app::testing::FakeOpener opener(opened.path());

  QApplication qt(argc, argv);
  const lumora::app::EmbeddedAssets assets;
  const std::unique_ptr<lumora::app::Application> application =
      lumora::app::make_qt_application(argc, argv, assets);
  application->init_widget_kit();
  lumora::app::load_embedded_fonts(*application);

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
