#pragma once

// A root view wired as the program wires it, without its start-up work: a headless window on
// the application's key map, a shell window whose bounds and state the test sets, a platform
// that writes down links, clipboard texts and popup menus, the photo service on loopback, and
// a count of the view's running jobs so that a test can wait for their answers.

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fake_service/photo_service.hpp"
#include "lumora/app/app/global_actions.hpp"
#include "lumora/app/app/lumora.hpp"
#include "lumora/core/updates/release_check.hpp"
#include "root_fixture.hpp"
#include "uikit/executor.hpp"
#include "uikit/test_window.hpp"

namespace lumora::app::testing {

// The fixture's service is started with this one account, so a test signs in with exactly these
// values.
inline constexpr const char* account_email = "ann@lumora.test";
inline constexpr const char* account_password = "pw";

// Calls that report a result always succeed. Prompts and folder pickers drop their answer
// callback, so code that waits for such an answer does not go on in these tests.
class RecordingPlatform final : public uikit::Platform {
 public:
  struct Popup {
    uikit::Point at{};
    std::vector<uikit::MenuItem> items{};
  };
  std::vector<std::string> opened;
  std::vector<std::string> clipboard;
  std::vector<Popup> popups;

  Result<void> open_url(std::string_view url) override {
    opened.emplace_back(url);
    return {};
  }
  void write_clipboard_text(std::string text) override { clipboard.push_back(std::move(text)); }
  Result<void> write_clipboard_image(const uikit::ClipboardImage&) override { return {}; }
  void prompt(uikit::Window*, uikit::Prompt, uikit::PromptAnswer) override {}
  void pick_folders(uikit::Window*, uikit::FolderPickOptions, uikit::FoldersPicked) override {}
  void show_popup_menu(uikit::Window&, uikit::Point at,
                       std::vector<uikit::MenuItem> items) override {
    popups.push_back(Popup{at, std::move(items)});
  }
};

// Hands out the test's window and serves bounds and maximized state from public fields. Changing
// those fields notifies nobody, because the callbacks for bounds and closing are not kept.
class FakeShellWindow final : public ShellWindow {
 public:
  explicit FakeShellWindow(uikit::Window& window) : window_(window) {}
  uikit::Bounds bounds_now{{40, 30}, {1000, 700}};
  bool maximized = false;
  int minimized = 0;

  uikit::Window& window() override { return window_; }
  uikit::Bounds bounds() const override { return bounds_now; }
  bool maximized_or_fullscreen() const override { return maximized; }
  void minimize() override { ++minimized; }
  void close() override {}
  void on_should_close(std::function<bool()>) override {}
  void on_bounds_changed(std::function<void(uikit::Bounds)>) override {}
  // Runs the callback at once instead of waiting for a paint.
  void on_first_paint(std::function<void()> done) override { done(); }
  QImage grab() override { return {}; }

 private:
  uikit::Window& window_;
};

// Forwards key bindings and quitting to a real uikit::App, so those behave as they do there, and
// records menus and quit calls for the test to read.
class OpsApplication final : public Application {
 public:
  explicit OpsApplication(uikit::Executor& executor) : executor_(executor) {}
  std::vector<std::string> log;  // "quit", "set_menus"
  std::vector<uikit::Menu> menus;
  RecordingPlatform recording_platform;

  void set_http_client(std::shared_ptr<uikit::HttpClient>) override {}
  // Returns as soon as the launch callback does; there is no event loop here.
  void run(std::function<void(Application&)> on_launch) override { on_launch(*this); }
  void init_widget_kit() override {}
  Result<void> add_fonts(std::span<const std::span<const std::byte>>) override { return {}; }
  void bind_keys(std::vector<uikit::KeyBinding> bindings) override {
    app_.bind_keys(std::move(bindings));
  }
  void set_menus(std::vector<uikit::Menu> set) override {
    log.push_back("set_menus");
    menus = std::move(set);
  }
  uikit::App& app() override { return app_; }
  uikit::Platform& platform() override { return recording_platform; }
  uikit::Executor& executor() override { return executor_; }
  std::optional<uikit::Bounds> primary_display() const override { return std::nullopt; }
  // Windows come from the fixture, so opening another is reported as an error.
  Result<ShellWindow*> open_window(const uikit::WindowOptions&, BuildWindow) override {
    return fail(Error{"not here"});
  }
  void activate() override {}
  // Passing the call on makes quitting() report the request afterwards.
  void quit() override {
    log.push_back("quit");
    app_.quit();
  }
  bool quitting() const override { return app_.quit_requested(); }

 private:
  uikit::Executor& executor_;
  uikit::App app_;
};

// The order of the members matters: the application refers to the executor, the window to the
// application and the shell to the window. Each must be built after what it refers to, and
// destruction runs in reverse.
struct OpsRoot {
  std::unique_ptr<fake_service::PhotoService> service = start_service();
  std::shared_ptr<uikit::ManualExecutor> executor = std::make_shared<uikit::ManualExecutor>();
  OpsApplication app{*executor};
  uikit::TestWindow window{{1200, 800}, &app.app()};
  FakeShellWindow shell{window};
  // Shared rather than a plain member, because the job tokens hold it too and may be released
  // after other parts of the fixture are gone.
  std::shared_ptr<std::atomic<int>> running = std::make_shared<std::atomic<int>>(0);
  std::optional<RootView> root{RootView{}};
  std::optional<MainWindowHandle> handle;

  OpsRoot() {
    Lumora& v = view();
    v.window = &window;
    v.shell_window = &shell;
    // Calling this raises the count and returns a token that lowers it once its last copy is
    // released. The token points to nothing, but a shared_ptr built with a deleter runs it even
    // for a null pointer. A job is thus counted for as long as anything holds its token.
    v.hand_back = HandBack<Lumora>(executor, root->weak(), [counter = running] {
      counter->fetch_add(1);
      return std::shared_ptr<void>(nullptr, [counter](void*) { counter->fetch_sub(1); });
    });
    v.token_store = std::make_unique<MemoryTokenStore>();
    auto client = new_api_client_with_base(service->base_url(), app_user_agent());
    v.api_client = *client;
    handle = MainWindowHandle{.view = root->weak(), .window = &shell};
    // Captures this, so the fixture must stay at its address while the window can draw. The view
    // is looked up anew on each frame.
    window.set_render([this](uikit::Cx& cx) -> uikit::Element& {
      Lumora& current = view();
      uikit::Div& frame =
          cx.div()
              .id("root")
              .track_focus(current.focus_handle)
              .size_full()
              .child(cx.div().id("search").w(300).h(30).child(cx.input_view(current.search_input)))
              .child(cx.div()
                         .id("collection-name")
                         .w(300)
                         .h(30)
                         .child(cx.input_view(current.collection_name_input)));
      return on_root_actions(frame, root->weak(), app);
    });
    // The first frame builds the tree that tracks the focus handle; only then is the focus moved
    // to it.
    window.frame();
    window.focus(v.focus_handle);
  }

  // The destructor's body runs before any member is destroyed, so outstanding jobs can still
  // finish while the view, the service and the executor exist.
  ~OpsRoot() { settle(); }

  // Registers the application's actions with this fixture's view as the main window.
  void register_actions() {
    // The lambda returns a reference to the member, not a copy, so a test that later changes or
    // clears the handle affects the registered actions.
    register_actions_and_menus(
        app, [this]() -> const std::optional<MainWindowHandle>& { return handle; });
  }

  // Runs the UI executor until every job of the view has handed its answer back.
  bool settle() {
    // Passes on the result of pump_until, which lets a test assert that the work really ended.
    return pump_until(*executor, [this] { return running->load() == 0; });
  }

  Lumora& view() { return root->get(); }

  // Static because it runs as the initialiser of the first member, before the rest of the fixture
  // exists.
  static std::unique_ptr<fake_service::PhotoService> start_service() {
    fake_service::PhotoServiceConfig config;
    config.accounts = {fake_service::Account{.email = account_email, .password = account_password}};
    return fake_service::PhotoService::start(config);
  }

  // Keeps the order and the duplicates of the service's own list, so tests can check both the
  // sequence and the number of requests.
  std::vector<std::string> request_paths() const {
    std::vector<std::string> paths;
    for (const auto& request : service->requests()) paths.push_back(request.path);
    return paths;
  }
};

}  // namespace lumora::app::testing
