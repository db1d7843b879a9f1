#pragma once

// The whole program as a user meets it: the real start-up (the image client on the cache
// folder, the actions, keys and menus, the main window with the root view built from the real
// context) on a headless window, in a private D-Bus session with a keyring of its own and a
// HOME of its own, against the fake photo service on loopback. Events go in as a user sends
// them: clicks at the centres of elements found by id, typed text, keys, wheel turns and
// drags. Every wait is bounded.
//
// A scenario is a test whose body is `run_scenario("name", [](Scenario& s) { ... })`; each
// start of the program is `s.run_program([&] { ... })`, whose steps are the program's run
// loop (app_main runs the start-up, then them); each `s.shot("step")` paints the window, and
// writes it to $LUMORA_SCENARIO_SHOTS/name-NN-step.png when that variable names a folder.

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

#include "fake_service/photo_service.hpp"
#include "lumora/app/main/main_window.hpp"
#include "lumora/app/main/startup.hpp"
#include "lumora/app/shell/app_context.hpp"
#include "lumora/app/shell/application.hpp"
#include "lumora/app/shell/lumora.hpp"
#include "lumora/app/ui/widgets/theme.hpp"
#include "lumora/app/ui/widgets/toast_view.hpp"
#include "lumora/core/token/credential_store.hpp"
#include "support/test_application.hpp"
#include "test_support/files.hpp"
#include "uikit/executor.hpp"
#include "uikit/image.hpp"
#include "uikit/test_window.hpp"
#include "uikit/window_context.hpp"

namespace lumora::app::testing {

// The ids of the photos listed now, in their order.
inline std::vector<std::uint64_t> listed_ids(const Lumora& view) {
  std::vector<std::uint64_t> ids;
  for (const Item& item : view.core.state.items) ids.push_back(item.id);
  return ids;
}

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

// The main window as the scenario's user meets it: moved and resized by the test, closed by
// its close button.
class ScenarioShellWindow final : public ShellWindow {
 public:
  ScenarioShellWindow(uikit::Window& window, uikit::Bounds bounds)
      : window_(window), bounds_(bounds) {}

  uikit::Window& window() override { return window_; }
  uikit::Bounds bounds() const override { return bounds_; }
  bool maximized_or_fullscreen() const override { return false; }
  void minimize() override {}
  // Asks the close hook, as the window manager's close button does.
  void close() override { closed_ = !should_close_ || should_close_(); }
  void on_should_close(std::function<bool()> hook) override { should_close_ = std::move(hook); }
  void on_bounds_changed(std::function<void(uikit::Bounds)> observer) override {
    bounds_changed_ = std::move(observer);
  }
  void on_first_paint(std::function<void()> done) override { done(); }
  QImage grab() override { return {}; }

  // The user moved or resized the window.
  void move_to(uikit::Bounds bounds) {
    bounds_ = bounds;
    if (bounds_changed_) bounds_changed_(bounds);
  }
  bool closed() const { return closed_; }

 private:
  uikit::Window& window_;
  uikit::Bounds bounds_;
  bool closed_ = false;
  std::function<bool()> should_close_;
  std::function<void(uikit::Bounds)> bounds_changed_;
};

// One start of the program, from launch to quit: app_main with the real start-up, on an
// application whose windows are headless and whose loop is the scenario's steps.
class ProgramRun {
 public:
  ProgramRun(TestApplication& app, const uikit::AssetSource& assets,
             uikit::ManualExecutor& executor)
      : app_(app), assets_(assets), executor_(executor) {
    app_.display = scenario_display;
    app_.open_window_with = [this](const uikit::WindowOptions& options, BuildWindow build) {
      return open(options, std::move(build));
    };
  }
  ~ProgramRun() {
    window_.reset();  // with it the view; its images refer to the cache
    images_.reset();
  }
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  TestApplication& app() { return app_; }
  bool has_window() const { return window_ != nullptr; }
  uikit::TestWindow& window() { return *window_; }
  ScenarioShellWindow& shell() { return *shell_; }
  uikit::ImageCache& images() { return *images_; }
  const uikit::WindowOptions& window_options() const { return options_; }
  // The main window's view; it only changes through what the user does.
  const Lumora& view() const {
    const Lumora* found = nullptr;
    if (const std::optional<MainWindowHandle>& handle = main_window_handle()) {
      found = handle->view.read([](const Lumora& view) { return &view; },
                                static_cast<const Lumora*>(nullptr));
    }
    if (found == nullptr) {
      ADD_FAILURE() << "the main window's view is gone";
      std::abort();
    }
    return *found;
  }

 private:
  Result<ShellWindow*> open(const uikit::WindowOptions& options, BuildWindow build) {
    options_ = options;
    // As the Qt application does: the window's image cache on the client the start-up set.
    if (!images_) {
      images_ = std::make_unique<uikit::ImageCache>(app_.http_client.get(), &assets_, executor_);
    }
    const uikit::Bounds bounds = options.bounds.value_or(uikit::Bounds{{0, 0}, {1200, 800}});
    window_ = std::make_unique<uikit::TestWindow>(bounds.size, &app_.app());
    uikit::set_window_context(
        *window_, {.executor = &executor_, .images = images_.get(), .assets = &assets_});
    shell_ = std::make_unique<ScenarioShellWindow>(*window_, bounds);
    window_->set_render(build(*shell_));
    return shell_.get();
  }

  TestApplication& app_;
  const uikit::AssetSource& assets_;
  uikit::ManualExecutor& executor_;
  std::unique_ptr<uikit::ImageCache> images_;
  uikit::WindowOptions options_{};
  std::unique_ptr<ScenarioShellWindow> shell_;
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
  ~Scenario() = default;
  Scenario(const Scenario&) = delete;
  Scenario& operator=(const Scenario&) = delete;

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

  // One start of the program: app_main with the program's own start-up (its image client,
  // actions, keys and menus, the main window on the real context), whose run loop is `steps`.
  // The program ends when they are over; a run that did not quit first lets its jobs answer.
  void run_program(const std::function<void()>& steps) {
    if (::testing::Test::HasFatalFailure()) return;  // a run before this one went wrong
    ASSERT_FALSE(run_) << "the program is running already";
    static int argc = 1;
    static char name[] = "lumora";
    static char* argv[] = {name, nullptr};
    uikit::ensure_test_application();
    Startup startup = program_startup(argc, argv);
    startup.environment = environment();
    startup.make_application = [this](const uikit::AssetSource& assets) {
      auto app = std::make_unique<TestApplication>(*executor_);
      run_.emplace(*app, assets, *executor_);
      return app;
    };
    app_main(startup, [this, &steps](Application& app, const Launch& launch) {
      launch(app);
      toasts_let_in_ = 0;  // each run numbers its toasts afresh
      if (run_->has_window()) {
        run_->window().frame();
        steps();
        if (!app.quitting()) settle();
      } else {
        ADD_FAILURE() << "the main window did not open";
      }
      run_.reset();
    });
  }
  // The window's close button: the bounds are saved and the program quits.
  void close_window() {
    ASSERT_TRUE(run_);
    run_->shell().close();
    EXPECT_TRUE(run_->shell().closed());
    EXPECT_TRUE(run_->app().quitting());
  }

  ProgramRun& program() { return *run_; }
  const Lumora& view() { return run_->view(); }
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
    for (const std::string& url : view().frame.band_image_urls) {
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
    // Not a message: the theme switch would save the settings and close the open menu. The view
    // is the main window's own (not a const object), and its theme is put back before anything
    // else runs.
    Theme& theme_now = const_cast<Lumora&>(view()).core.settings.theme;
    const Theme current = theme_now;
    for (const Theme theme : {Theme::White, Theme::Dark}) {
      theme_now = theme;
      window().notify();
      write_shot(step, theme == Theme::White ? "-white" : "-dark");
    }
    theme_now = current;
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
    const Controls& controls = view().controls;
    // Drawn once the keyring has answered that it holds no token.
    ASSERT_TRUE(wait_until([this] { return shown({"sign-in"}); }));
    type_into({"email"}, controls.email_input, demo_email);
    type_into({"password"}, controls.password_input, demo_password);
    click({"sign-in-btn"});
  }
  // The grid shows the first page of a list, with its pictures.
  bool grid_arrived() {
    return wait_until([this] {
             const AppState& state = view().core.state;
             return state.signed_in && !state.signing_in && !state.loading &&
                    !state.items.empty() && shown({uikit::id("card", state.items.front().id)});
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
    const std::vector<Toast>& toasts = view().core.toasts;
    const bool entering = std::any_of(toasts.begin(), toasts.end(), [this](const Toast& toast) {
      return !toast.fading && toast.id >= toasts_let_in_;
    });
    if (!entering) return;
    if (window().dirty()) window().frame();
    pass_time(ui::toast_entry_duration);
    toasts_let_in_ = view().core.next_toast_id;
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
    // libsecret lets go of its first call's watch of the service's name in the loop of its
    // next call: a run that made one call (a sign-in, with nothing stored to read) gets one
    // more here, or the leak check reports those bytes.
    static const SecretSchema probe = [] {
      SecretSchema schema{};
      schema.name = "com.lumoraapp.lumora.TestProbe";
      return schema;
    }();
    g_free(secret_password_lookup_sync(&probe, nullptr, nullptr, nullptr));
    secret_service_disconnect();  // libsecret's connection, or the leak check reports it
    return;
  }
  lumora::testing::TempDir home;
  lumora::testing::expect_passed_in_secret_session(
      home.path(), {scenario_shots_variable, "DISPLAY", "XAUTHORITY"}, 180);
}

// A fake xdg-open first on PATH while it lives, standing in for the desktop's file manager:
// each run writes its arguments, NUL-terminated, to a file of its own, renamed into place
// when complete.
class FakeXdgOpen {
 public:
  FakeXdgOpen() {
    std::filesystem::create_directories(bin());
    std::filesystem::create_directories(records());
    const std::filesystem::path script = bin() / "xdg-open";
    std::ofstream(script) << "#!/bin/sh\n"
                          << "out='" << records().string() << "'/run.$$\n"
                          << "printf '%s\\0' \"$@\" > \"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    if (path != nullptr) saved_path_ = path;
    ::setenv("PATH", (bin().string() + ":" + saved_path_.value_or("/usr/bin:/bin")).c_str(), 1);
  }
  ~FakeXdgOpen() {
    if (saved_path_) {
      ::setenv("PATH", saved_path_->c_str(), 1);
    } else {
      ::unsetenv("PATH");
    }
  }
  FakeXdgOpen(const FakeXdgOpen&) = delete;
  FakeXdgOpen& operator=(const FakeXdgOpen&) = delete;

  // The argument lists of the runs finished so far, in no particular order.
  std::vector<std::vector<std::string>> runs() const {
    std::vector<std::vector<std::string>> found;
    for (const auto& file : std::filesystem::directory_iterator(records())) {
      if (file.path().extension() == ".tmp") continue;
      const std::string text = lumora::testing::read_bytes(file.path());
      std::vector<std::string> arguments;
      for (std::size_t start = 0, end = text.find('\0'); end != std::string::npos;
           start = end + 1, end = text.find('\0', start)) {
        arguments.push_back(text.substr(start, end - start));
      }
      found.push_back(std::move(arguments));
    }
    return found;
  }

 private:
  std::filesystem::path bin() const { return dir_.path() / "bin"; }
  std::filesystem::path records() const { return dir_.path() / "opened"; }

  lumora::testing::TempDir dir_;
  std::optional<std::string> saved_path_;
};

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
