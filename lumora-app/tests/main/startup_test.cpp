#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "lumora/api/net/shared_library.hpp"
#include "lumora/app/assets/embedded_assets.hpp"
#include "lumora/app/main/main_window.hpp"
#include "lumora/app/main/qt_application.hpp"
#include "lumora/app/main/startup.hpp"
#include "support/recording_application.hpp"
#include "support/temp_home.hpp"
#include "uikit/actions.hpp"

namespace lumora::app {
namespace {

using ::testing::ElementsAre;
using testing::RecordingApplication;
using testing::TempHome;

namespace startup_test {
UIKIT_ACTION(startup_test, Nothing)
}  // namespace startup_test

class NoHttp final : public uikit::HttpClient {
 public:
  std::string user_agent() const override { return "test"; }
  std::optional<std::string> proxy() const override { return std::nullopt; }
  void send(uikit::HttpRequest, uikit::HttpCallback done) override {
    done(fail(uikit::HttpFailure{.message = "no network in this test"}));
  }
};

// Runs app_main on a recording application (on its own loop, or on `loop`); returns its log
// and what the image client was asked for.
struct StartupRun {
  std::vector<std::string> log;
  std::vector<std::optional<std::filesystem::path>> image_folders;
  std::vector<std::string> user_agents;
};

StartupRun run_startup(const Environment& environment, const RunLoop* loop = nullptr,
                       std::function<void()> release_free_heap = nullptr) {
  StartupRun run;
  RecordingApplication* recording = nullptr;
  Startup startup;
  startup.environment = environment;
  if (release_free_heap) startup.release_free_heap = std::move(release_free_heap);
  startup.make_application = [&](const uikit::AssetSource&) {
    auto app = std::make_unique<RecordingApplication>();
    recording = app.get();
    recording->log.push_back("created");
    recording->on_destroy = [&run](const RecordingApplication& done) { run.log = done.log; };
    return app;
  };
  startup.make_image_client = [&](std::string user_agent,
                                  std::optional<std::filesystem::path> folder) {
    recording->log.push_back("image client");
    run.user_agents.push_back(std::move(user_agent));
    run.image_folders.push_back(std::move(folder));
    return std::make_shared<NoHttp>();
  };
  startup.register_actions_and_menus = [](Application& app) {
    app.bind_keys({uikit::KeyBinding("ctrl-q", startup_test::Nothing{})});
    app.set_menus({{"Lumora", {}}, {"Edit", {}}, {"Window", {}}});
  };
  startup.after_main_window = [&](Application&) { recording->log.push_back("after window"); };
  if (loop != nullptr) {
    app_main(startup, *loop);
  } else {
    app_main(startup);
  }
  return run;
}

TEST(AppMain, BindingsAndMenusComeBeforeTheWindowAndActivationAfter) {
  TempHome home;
  const StartupRun run = run_startup(home.environment());
  EXPECT_THAT(run.log,
              ElementsAre("created", "image client", "set_http_client", "run", "init_widget_kit",
                          "add_fonts", "bind_keys 1", "set_menus Lumora Edit Window",
                          "open_window Lumora", "after window", "activate", "run returned"));
  EXPECT_THAT(run.user_agents, ElementsAre("Lumora/4.1.0 (linux)"));
  EXPECT_THAT(run.image_folders,
              ElementsAre(home.root() / "cache" / "lumoraapp" / "Lumora" / "cache" / "images"));
}

// The scenario tests run the program this way: their steps are the loop.
TEST(AppMain, RunsTheStartUpOnTheLoopItIsGivenAndEndsTheApplicationAfterIt) {
  TempHome home;
  std::vector<std::string> seen;  // by the loop, in order
  const RunLoop loop = [&seen](Application& app, const Launch& launch) {
    auto& recording = dynamic_cast<RecordingApplication&>(app);
    seen.push_back("loop after " + recording.log.back());
    launch(app);
    seen.push_back("launched, then " + recording.log.back());
    // The program is up for the loop's own steps: its window, and the view behind it.
    ASSERT_TRUE(main_window_handle());
    EXPECT_EQ(main_window_handle()->window, recording.window.get());
    EXPECT_TRUE(main_window_handle()->view.alive());
    seen.push_back("loop returns");
  };
  const StartupRun run = run_startup(home.environment(), &loop);
  EXPECT_THAT(seen,
              ElementsAre("loop after set_http_client", "launched, then activate", "loop returns"));
  // The application's own loop never ran; the application went once the loop was over.
  EXPECT_THAT(run.log, ElementsAre("created", "image client", "set_http_client", "init_widget_kit",
                                   "add_fonts", "bind_keys 1", "set_menus Lumora Edit Window",
                                   "open_window Lumora", "after window", "activate"));
  EXPECT_FALSE(main_window_handle()->view.alive());
}

// The keyring's read and the first requests start while Qt starts: a library load on another
// thread goes through while the window has not painted, and may never paint.
TEST(AppMain, LibraryLoadsDoNotWaitForTheFirstFrame) {
  TempHome home;
  const RunLoop loop = [&](Application& app, const Launch& launch) {
    auto& recording = dynamic_cast<RecordingApplication&>(app);
    recording.hold_first_frame = true;
    launch(app);
    void* loaded = nullptr;
    std::thread([&loaded] { loaded = net::load_library("libc.so.6"); }).join();
    EXPECT_NE(loaded, nullptr);
    recording.window->paint_first_frame();
  };
  run_startup(home.environment(), &loop);
}

// What start-up freed goes back to the system once the window is up, the start-up jobs are
// over and a quiet while has passed; a job that never ends holds it back only so long.
TEST(AppMain, GivesTheHeapBackOnceTheStartUpHasSettled) {
  using namespace std::chrono_literals;
  TempHome home;
  int released = 0;
  const RunLoop loop = [&](Application& app, const Launch& launch) {
    auto& recording = dynamic_cast<RecordingApplication&>(app);
    recording.hold_first_frame = true;
    launch(app);
    uikit::ManualExecutor& clock = recording.manual_executor();
    StartupJobs::Token job = app.startup_jobs().begin();
    clock.advance(5s);
    EXPECT_EQ(released, 0) << "before the first frame";
    recording.window->paint_first_frame();
    clock.advance(5s);
    EXPECT_EQ(released, 0) << "while a start-up job runs";
    job.reset();
    clock.advance(30s);  // the view's own jobs, if any still run, are waited for so long
    EXPECT_EQ(released, 1);
    clock.advance(60s);
    EXPECT_EQ(released, 1) << "once only";
  };
  run_startup(home.environment(), &loop, [&released] { ++released; });
}

// A desktop session starts programs with a soft limit of open files far below the hard one.
TEST(AppMain, RaisesTheSoftLimitOfOpenFilesToTheHardOne) {
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
  rlimit lowered = before;
  lowered.rlim_cur = before.rlim_max / 2;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
  TempHome home;
  run_startup(home.environment());
  rlimit after{};
  getrlimit(RLIMIT_NOFILE, &after);
  setrlimit(RLIMIT_NOFILE, &before);
  EXPECT_EQ(after.rlim_cur, before.rlim_max);
}

TEST(AppMain, WithoutPerUserFoldersTheImageClientHasNoCacheFolder) {
  // No folder means new_http_client creates nothing and starts no trim job.
  const StartupRun run = run_startup(testing::empty_environment());
  EXPECT_THAT(run.image_folders, ElementsAre(std::nullopt));
}

TEST(OnLaunch, ActivatesAfterTheWindowOpened) {
  TempHome home;
  RecordingApplication app;
  Startup startup;
  startup.environment = home.environment();
  on_launch(app, startup);
  EXPECT_THAT(app.log,
              ElementsAre("init_widget_kit", "add_fonts", "open_window Lumora", "activate"));
  ASSERT_TRUE(main_window_handle());
  EXPECT_EQ(main_window_handle()->window, app.window.get());
}

TEST(LoadEmbeddedFonts, HandsOverTheThreeFontsInOrderAndSkipsMissingOnesSilently) {
  const auto size_of = [](std::string_view path) {
    return lookup_embedded_asset(path)->bytes.size();
  };
  const std::size_t regular = size_of("fonts/Lato-Regular.ttf");
  const std::size_t bold = size_of("fonts/Lato-Bold.ttf");
  const std::size_t black = size_of("fonts/Lato-Black.ttf");

  {
    RecordingApplication app;
    ::testing::internal::CaptureStderr();
    load_embedded_fonts(app);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_THAT(app.font_sizes, ElementsAre(regular, bold, black));
  }
  {
    RecordingApplication app;
    const FontLookup without_bold =
        [](std::string_view path) -> std::optional<std::span<const std::byte>> {
      if (path == "fonts/Lato-Bold.ttf") return std::nullopt;
      if (path == "fonts/Lato-Black.ttf") return std::span<const std::byte>();  // no data
      return lookup_embedded_asset(path)->bytes;
    };
    ::testing::internal::CaptureStderr();
    load_embedded_fonts(app, without_bold);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_THAT(app.log, ElementsAre("add_fonts"));
    EXPECT_THAT(app.font_sizes, ElementsAre(regular));
  }
  {
    RecordingApplication app;
    app.font_error = Error{"the text system said no"};
    ::testing::internal::CaptureStderr();
    load_embedded_fonts(app);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "failed to load fonts: the text system said no\n");
  }
}

TEST(AddApplicationFonts, RegistersTheLatoFamilyFromTheTable) {
  uikit::ensure_test_application();
  std::vector<std::span<const std::byte>> fonts;
  for (const std::string_view path : embedded_font_paths) {
    fonts.push_back(lookup_embedded_asset(path)->bytes);
  }
  const Result<std::vector<std::string>> families = add_application_fonts(fonts);
  ASSERT_TRUE(families) << families.error().message;
  EXPECT_THAT(*families, ElementsAre("Lato", "Lato", "Lato"));

  const std::byte junk[16] = {};
  const std::span<const std::byte> bad[] = {junk};
  EXPECT_FALSE(add_application_fonts(bad));
}

}  // namespace
}  // namespace lumora::app
