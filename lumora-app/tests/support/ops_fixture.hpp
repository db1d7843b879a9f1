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
#include "lumora/app/main/global_actions.hpp"
#include "lumora/app/shell/lumora.hpp"
#include "lumora/core/updates/release_check.hpp"
#include "support/root_fixture.hpp"
#include "support/test_application.hpp"
#include "uikit/executor.hpp"
#include "uikit/test_window.hpp"

namespace lumora::app::testing {

inline constexpr const char* account_email = "ann@lumora.test";
inline constexpr const char* account_password = "pw";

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
  // Asks the close hook, as the window manager's close button does; true when it may close.
  void close() override { closed = !should_close_ || should_close_(); }
  void on_should_close(std::function<bool()> hook) override { should_close_ = std::move(hook); }
  void on_bounds_changed(std::function<void(uikit::Bounds)> observer) override {
    bounds_changed_ = std::move(observer);
  }
  void on_first_paint(std::function<void()> done) override { done(); }
  QImage grab() override { return {}; }

  // The user moved or resized the window.
  void move_to(uikit::Bounds bounds) {
    bounds_now = bounds;
    if (bounds_changed_) bounds_changed_(bounds);
  }
  bool closed = false;

 private:
  uikit::Window& window_;
  std::function<bool()> should_close_;
  std::function<void(uikit::Bounds)> bounds_changed_;
};

struct OpsRoot {
  std::unique_ptr<fake_service::PhotoService> service = start_service();
  std::shared_ptr<uikit::ManualExecutor> executor = std::make_shared<uikit::ManualExecutor>();
  TestApplication app{*executor};
  uikit::TestWindow window{{1200, 800}, &app.app()};
  FakeShellWindow shell{window};
  std::shared_ptr<std::atomic<int>> running = std::make_shared<std::atomic<int>>(0);
  std::optional<RootView> root{RootView{}};
  std::optional<MainWindowHandle> handle;

  OpsRoot() {
    Lumora& v = view();
    v.window = &window;
    v.shell_window = &shell;
    v.hand_back = HandBack<Lumora>(executor, root->weak(), [counter = running] {
      counter->fetch_add(1);
      return std::shared_ptr<void>(nullptr, [counter](void*) { counter->fetch_sub(1); });
    });
    v.token_store = std::make_unique<MemoryTokenStore>();
    auto client = new_api_client_with_base(service->base_url(), app_user_agent());
    v.api_client = *client;
    handle = MainWindowHandle{.view = root->weak(), .window = &shell};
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
    window.frame();
    window.focus(v.focus_handle);
  }

  ~OpsRoot() { settle(); }

  // Registers the application's actions with this fixture's view as the main window.
  void register_actions() {
    register_actions_and_menus(
        app, [this]() -> const std::optional<MainWindowHandle>& { return handle; });
  }

  // Runs the UI executor until every job of the view has handed its answer back.
  bool settle() {
    return pump_until(*executor, [this] { return running->load() == 0; });
  }

  Lumora& view() { return root->get(); }

  static std::unique_ptr<fake_service::PhotoService> start_service() {
    fake_service::PhotoServiceConfig config;
    config.accounts = {fake_service::Account{.email = account_email, .password = account_password}};
    return fake_service::PhotoService::start(config);
  }

  std::vector<std::string> request_paths() const {
    std::vector<std::string> paths;
    for (const auto& request : service->requests()) paths.push_back(request.path);
    return paths;
  }
};

}  // namespace lumora::app::testing
