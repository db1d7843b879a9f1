#pragma once

// The whole program as a user meets it: the real start-up (the image client on the cache
// folder, the actions, keys and menus, the main window with the root view built from the real
// context) on a headless window, in a private D-Bus session with a keyring of its own and a
// HOME of its own, against the fake photo service on loopback. Events go in as a user sends
// them: clicks at the centres of elements found by id, typed text, keys, wheel turns and
// drags. Every wait is bounded.
//
// A scenario is a test whose body is `run_scenario("name", [](Scenario& s) { ... })`; each
// `s.shot("step")` paints the window, and writes it to $LUMORA_SCENARIO_SHOTS/name-NN-step.png
// when that variable names a folder.

// GLib's headers first: they use names that Qt's headers define as macros.
#include <libsecret/secret.h>

#include "test_support/secret_session.hpp"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/ops_fixture.hpp"
#include "support/test_application.hpp"
#include "fake_service/photo_service.hpp"
#include "lumora/app/main/main_window.hpp"
#include "lumora/app/assets/embedded_assets.hpp"
#include "lumora/app/main/startup.hpp"
#include "lumora/app/ui/widgets/theme.hpp"
#include "lumora/app/ui/widgets/toast_view.hpp"
#include "lumora/core/settings/app_dirs.hpp"
#include "lumora/core/token/credential_store.hpp"
#include "lumora/core/updates/release_check.hpp"
#include "uikit/executor.hpp"
#include "uikit/image.hpp"
#include "uikit/test_window.hpp"
#include "uikit/window_context.hpp"

namespace lumora::app::testing {

inline constexpr const char* scenario_shots_variable = "LUMORA_SCENARIO_SHOTS";
inline constexpr const char* demo_email = "demo@lumora.test";
inline constexpr const char* demo_password = "demo-password";
inline constexpr const char* newer_release = "4.2.0";
// The screen the window is placed on: a common laptop display.
inline constexpr uikit::Bounds scenario_display{{0, 0}, {1440, 900}};
inline constexpr std::chrono::seconds wait_limit{15};

// The demo server's catalogue and accounts, with a newer release on offer.
inline fake_service::PhotoServiceConfig scenario_service_config(
    std::size_t photo_count = fake_service::PhotoServiceConfig{}.photo_count) {
  fake_service::PhotoServiceConfig config;
  config.photo_count = photo_count;
  config.accounts =
      fake_service::demo_accounts(fake_service::make_catalogue(config.seed, config.photo_count));
  config.release = fake_service::ReleaseInfo{.url = "https://lumoraapp.test/download",
                                             .windows_url = std::nullopt,
                                             .linux_url = "https://lumoraapp.test/lumora.tar.gz",
                                             .name = "Lumora " + std::string(newer_release),
                                             .notes = "Faster grid",
                                             .version = newer_release};
  return config;
}

// One start of the program, from launch to quit.
class ProgramRun {
 public:
  ProgramRun(uikit::ManualExecutor& executor, const Environment& environment)
      : app_(executor), executor_(executor) {
    static int argc = 1;
    static char name[] = "lumora";
    static char* argv[] = {name, nullptr};
    uikit::ensure_test_application();
    Startup startup = program_startup(argc, argv);
    startup.environment = environment;
    app_.display = scenario_display;
    app_.open_window_with = [this](const uikit::WindowOptions& options, BuildWindow build) {
      return open(options, std::move(build));
    };
    // As app_main does, without its run loop: the loop is the scenario's pumping.
    std::optional<std::filesystem::path> image_folder;
    if (const auto cache = cache_dir(environment)) image_folder = *cache / "images";
    app_.set_http_client(startup.make_image_client(app_user_agent(), std::move(image_folder)));
    images_ = std::make_unique<uikit::ImageCache>(app_.http_client.get(), &assets_, executor_);
    app_.run([&startup](Application& launched) { on_launch(launched, startup); });
  }
  ~ProgramRun() {
    window_.reset();  // its images refer to the cache
    images_.reset();
  }

  TestApplication& app() { return app_; }
  bool has_window() const { return window_ != nullptr; }
  uikit::TestWindow& window() { return *window_; }
  FakeShellWindow& shell() { return *shell_; }
  uikit::ImageCache& images() { return *images_; }
  const uikit::WindowOptions& window_options() const { return options_; }
  Lumora& view() {
    const std::optional<MainWindowHandle>& handle = main_window_handle();
    Lumora* found = nullptr;
    if (handle) handle->view.update([&](Lumora& view) { found = &view; });
    if (found == nullptr) {
      ADD_FAILURE() << "the main window's view is gone";
      std::abort();
    }
    return *found;
  }

 private:
  Result<ShellWindow*> open(const uikit::WindowOptions& options, BuildWindow build) {
    options_ = options;
    const uikit::Bounds bounds = options.bounds.value_or(uikit::Bounds{{0, 0}, {1200, 800}});
    window_ = std::make_unique<uikit::TestWindow>(bounds.size, &app_.app());
    uikit::set_window_context(
        *window_, {.executor = &executor_, .images = images_.get(), .assets = &assets_});
    shell_ = std::make_unique<FakeShellWindow>(*window_);
    shell_->bounds_now = bounds;
    window_->set_render(build(*shell_));
    return shell_.get();
  }

  TestApplication app_;
  uikit::ManualExecutor& executor_;
  EmbeddedAssets assets_;
  std::unique_ptr<uikit::ImageCache> images_;
  uikit::WindowOptions options_{};
  std::unique_ptr<FakeShellWindow> shell_;
  std::unique_ptr<uikit::TestWindow> window_;
};

class Scenario {
 public:
  Scenario(std::string name, std::filesystem::path home)
      : name_(std::move(name)), home_(std::move(home)) {
    if (const char* dir = std::getenv(scenario_shots_variable); dir != nullptr && *dir != '\0') {
      shots_ = std::filesystem::path(dir);
      std::filesystem::create_directories(*shots_);
    }
    start_service();
  }
  ~Scenario() {
    if (run_) settle();
    run_.reset();
  }

  const std::filesystem::path& home() const { return home_; }
  fake_service::PhotoService& service() { return *service_; }
  bool service_running() const { return service_ != nullptr; }

  // The service on its port again (the first start takes any free one); a running one stops
  // first.
  void start_service(fake_service::PhotoServiceConfig config = scenario_service_config(),
                     fake_service::PhotoServiceOptions options = {}) {
    service_.reset();
    options.port = port_;
    service_ = fake_service::PhotoService::start(std::move(config), std::move(options));
    ASSERT_NE(service_, nullptr) << "the photo service could not listen on port " << port_;
    port_ = service_->port();
  }
  void stop_service() { service_.reset(); }

  // The program's environment: this process's (HOME and the XDG folders are the scenario's)
  // with the service's address.
  Environment environment() const {
    Environment environment = system_environment();
    environment.variable = [url = "http://127.0.0.1:" + std::to_string(port_)](
                               std::string_view name) -> std::optional<std::string> {
      if (name == service_url_variable) return url;
      const char* value = std::getenv(std::string(name).c_str());
      if (value == nullptr) return std::nullopt;
      return std::string(value);
    };
    return environment;
  }

  void launch() {
    ASSERT_FALSE(run_) << "the program is running already";
    run_.emplace(*executor_, environment());
    toasts_let_in_ = 0;  // each run numbers its toasts afresh
    ASSERT_TRUE(run_->has_window()) << "the main window did not open";
    run_->window().frame();
  }
  // The window's close button, then the end of the process.
  void close_window() {
    ASSERT_TRUE(run_);
    run_->shell().close();
    EXPECT_TRUE(run_->shell().closed);
    EXPECT_TRUE(run_->app().quitting());
    run_.reset();
  }

  ProgramRun& program() { return *run_; }
  Lumora& view() { return run_->view(); }
  uikit::TestWindow& window() { return run_->window(); }
  RecordingPlatform& platform() { return run_->app().recording_platform; }

  // Runs the UI thread's work and the frames it asks for until `done` holds; false after the
  // limit. Jobs answer from their own threads, so the loop sleeps a little between rounds.
  bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = wait_limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      executor_->run_pending();
      if (run_ && run_->window().dirty()) run_->window().frame();
      if (done()) return true;
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  // Every job of the view has answered and every picture of the grid's band has come in.
  bool settle(std::chrono::milliseconds limit = wait_limit) {
    return wait_until([this] { return run_->app().startup_jobs().idle() && band_loaded(); }, limit);
  }
  bool band_loaded() {
    for (const std::string& url : view().band_image_urls) {
      const uikit::ImageEntry* entry = run_->images().find(uikit::image_source(url));
      if (entry == nullptr || entry->state == uikit::LoadState::Loading) return false;
    }
    return true;
  }
  // The virtual clock moves on (timers, animations, delayed saves), then the work it let run.
  void pass_time(std::chrono::milliseconds time) {
    executor_->advance(time);
    wait_until([] { return true; });
  }

  // What the user does.
  void click(const uikit::IdPath& target) {
    window().click(target);
    after_input();
  }
  void type_into(const uikit::IdPath& field, const uikit::TextInput& input, std::string_view text) {
    click(field);
    window().type(input, text);
    after_input();
  }
  // Typing into the input that has the keyboard already (a dialog focuses its field).
  void type(const uikit::TextInput& input, std::string_view text) {
    window().type(input, text);
    after_input();
  }
  void press_enter_in(const uikit::TextInput& input) {
    window().key_into(input, Qt::Key_Return);
    after_input();
  }
  bool press_keys(std::string_view keys) {
    const bool handled = window().press_keys(keys);
    after_input();
    return handled;
  }
  void wheel(const uikit::IdPath& target, float dy) {
    window().wheel(target, dy);
    after_input();
  }
  void drag(const uikit::IdPath& from, const uikit::IdPath& to) {
    const uikit::Point start = window().center_of(from);
    const uikit::Point end = window().center_of(to);
    window().mouse_down(start, uikit::MouseButton::Left);
    for (int step = 1; step <= 8; ++step) {
      const float t = static_cast<float>(step) / 8;
      window().mouse_move({start.x + (end.x - start.x) * t, start.y + (end.y - start.y) * t});
    }
    window().mouse_up(end, uikit::MouseButton::Left);
    after_input();
  }
  // The user moves and resizes the window to `bounds`.
  void resize_window(uikit::Bounds bounds) {
    window().layout(bounds.size);
    run_->shell().move_to(bounds);
    after_input();
  }
  bool shown(const uikit::IdPath& target) {
    if (window().dirty()) window().frame();
    return window().element(target) != nullptr;
  }

  // The window as it looks now; both themes when asked, the other one drawn for the picture
  // only (nothing is saved). A toast new since the last picture is let finish its entry first.
  enum class Themes { Current, Both };
  void shot(std::string_view step, Themes themes = Themes::Current) {
    ++shot_number_;
    let_new_toasts_in();
    if (themes == Themes::Current) {
      write_shot(step, "");
      return;
    }
    Lumora& v = view();
    const Theme current = v.settings.theme;
    for (const Theme theme : {Theme::White, Theme::Dark}) {
      v.settings.theme = theme;
      window().notify();
      write_shot(step, theme == Theme::White ? "-white" : "-dark");
    }
    v.settings.theme = current;
    window().notify();
  }

  // A picture the program wrote (a collage, say), kept beside the window's pictures.
  void keep_picture(std::string_view step, const std::filesystem::path& png) {
    ++shot_number_;
    const QImage image(QString::fromStdString(png.string()));
    EXPECT_FALSE(image.isNull()) << png;
    if (!shots_) return;
    char number[8];
    std::snprintf(number, sizeof number, "%02d", shot_number_);
    const std::filesystem::path file =
        *shots_ / (name_ + "-" + number + "-" + std::string(step) + ".png");
    EXPECT_TRUE(image.save(QString::fromStdString(file.string()), "PNG")) << file;
  }

  // Steps that several scenarios share.
  void sign_in_with_demo_account() {
    Lumora& v = view();
    ASSERT_TRUE(shown({"sign-in"}));
    type_into({"email"}, v.email_input, demo_email);
    type_into({"password"}, v.password_input, demo_password);
    click({"sign-in-btn"});
  }
  // The grid shows the first page of a list, with its pictures.
  bool grid_arrived() {
    return wait_until([this] {
             const Lumora& v = view();
             return v.state.signed_in && !v.state.signing_in && !v.state.loading &&
                    !v.state.items.empty() && shown({uikit::id("card", v.state.items.front().id)});
           }) &&
           settle();
  }
  std::vector<std::string> request_paths() const {
    std::vector<std::string> paths;
    if (service_) {
      for (const auto& request : service_->requests()) paths.push_back(request.path);
    }
    return paths;
  }

 private:
  void after_input() {
    wait_until([] { return true; }, std::chrono::milliseconds(0));
  }

  // The entry animation starts at the first frame that draws the toast, so that frame runs
  // before the clock moves on.
  void let_new_toasts_in() {
    const std::vector<Toast>& toasts = view().toasts;
    const bool entering = std::any_of(toasts.begin(), toasts.end(), [this](const Toast& toast) {
      return !toast.fading && toast.id >= toasts_let_in_;
    });
    if (!entering) return;
    if (window().dirty()) window().frame();
    pass_time(ui::toast_entry_duration);
    toasts_let_in_ = view().next_toast_id;
  }

  void write_shot(std::string_view step, std::string_view suffix) {
    const QImage image = window().render();
    EXPECT_FALSE(image.isNull());
    if (!shots_) return;
    char number[8];
    std::snprintf(number, sizeof number, "%02d", shot_number_);
    const std::filesystem::path file =
        *shots_ / (name_ + "-" + number + "-" + std::string(step) + std::string(suffix) + ".png");
    EXPECT_TRUE(image.save(QString::fromStdString(file.string()), "PNG")) << file;
  }

  std::string name_;
  std::filesystem::path home_;
  std::optional<std::filesystem::path> shots_;
  int shot_number_ = 0;
  std::uint64_t toasts_let_in_ = 0;  // toasts with a lower id were let finish their entry
  std::uint16_t port_ = 0;
  std::unique_ptr<fake_service::PhotoService> service_;
  std::shared_ptr<uikit::ManualExecutor> executor_ = std::make_shared<uikit::ManualExecutor>();
  std::optional<ProgramRun> run_;
};

// The scenario in a private session with its own keyring and HOME; it skips where none can
// be started.
inline void run_scenario(std::string name, const std::function<void(Scenario&)>& steps) {
  if (const auto home = lumora::testing::secret_session_dir()) {
    if (auto why = lumora::testing::start_secret_service(*home)) GTEST_SKIP() << *why;
    {
      Scenario scenario(std::move(name), *home);
      if (!::testing::Test::HasFatalFailure()) steps(scenario);
    }
    secret_service_disconnect();  // libsecret's connection, or the leak check reports it
    return;
  }
  lumora::testing::TempDir home;
  lumora::testing::expect_passed_in_secret_session(
      home.path(), {scenario_shots_variable, "DISPLAY", "XAUTHORITY"}, 180);
}

// Every regular file under `folder` whose bytes hold `secret`.
inline std::vector<std::filesystem::path> files_holding(const std::filesystem::path& folder,
                                                        std::string_view secret) {
  std::vector<std::filesystem::path> found;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (!it->is_regular_file(error)) continue;
    if (lumora::testing::read_bytes(it->path()).find(secret) != std::string::npos) {
      found.push_back(it->path());
    }
  }
  return found;
}

}  // namespace lumora::app::testing
