/*
 * Lets start-up code run to its end inside a single call: run invokes the launch callback in
 * place, and open_window builds a headless window on the same App that receives the key bindings.
 * Fields such as font_error, display and hold_first_frame are set by the test beforehand and
 * decide the answers, while others keep the arguments for inspection afterwards. Work given to the
 * executor waits until the test drives it through manual_executor. The window depends on that
 * executor, so it has to be destroyed first.
 */
#pragma once

// An Application for start-up tests: no event loop, windows are TestWindows on its key map,
// and every call the start-up makes is written to a log in order.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lumora/app/shell/application.hpp"
#include "uikit/test_window.hpp"

namespace lumora::app::testing {

class RecordingWindow final : public ShellWindow {
 public:
  // On `app`, the window reaches its key bindings and application-level listeners.
  explicit RecordingWindow(uikit::Bounds bounds, uikit::App* app = nullptr)
      : bounds_(bounds), window_(bounds.size, app) {}
  uikit::Window& window() override { return window_; }
  uikit::TestWindow& test_window() { return window_; }
  uikit::Bounds bounds() const override { return bounds_; }
  // Changes only what bounds() reports; the TestWindow keeps the size it was built with and no
  // observer is told.
  void set_bounds(uikit::Bounds bounds) { bounds_ = bounds; }
  bool maximized_or_fullscreen() const override { return false; }
  void minimize() override { ++minimized_; }
  int minimized() const { return minimized_; }
  // Without a hook the window closes at once; a hook returning false leaves it open, and a later
  // call asks again. Closing only sets a flag, so the window can still be inspected.
  void close() override {
    if (!should_close_ || should_close_()) closed_ = true;
  }
  bool closed() const { return closed_; }
  void on_should_close(std::function<bool()> hook) override { should_close_ = std::move(hook); }
  void on_bounds_changed(std::function<void(uikit::Bounds)>) override {}
  // At once, unless the first frame is held for paint_first_frame().
  void on_first_paint(std::function<void()> done) override {
    // By default the callback runs before this call returns, so the caller must have ready
    // whatever it uses.
    if (painted_) {
      done();
    } else {
      first_paint_.push_back(std::move(done));
    }
  }
  // Affects only callbacks registered from now on; those already run are not taken back.
  void hold_first_frame() { painted_ = false; }
  void paint_first_frame() {
    painted_ = true;
    // The flag is set and the list emptied before the calls, so a callback that registers another
    // has it run at once instead of growing the list being walked. A second call finds nothing
    // left to run.
    for (auto& done : std::exchange(first_paint_, {})) done();
  }
  QImage grab() override { return window_.render(); }

 private:
  uikit::Bounds bounds_;
  uikit::TestWindow window_;
  std::function<bool()> should_close_;
  bool closed_ = false;
  int minimized_ = 0;
  bool painted_ = true;
  std::vector<std::function<void()>> first_paint_;
};

// Operations that return a result report success without doing anything. Prompts and folder picks
// drop their callback, so code waiting for an answer gets none.
class NullPlatform final : public uikit::Platform {
 public:
  Result<void> open_url(std::string_view) override { return {}; }
  void write_clipboard_text(std::string) override {}
  Result<void> write_clipboard_image(const uikit::ClipboardImage&) override { return {}; }
  void prompt(uikit::Window*, uikit::Prompt, uikit::PromptAnswer) override {}
  void pick_folders(uikit::Window*, uikit::FolderPickOptions, uikit::FoldersPicked) override {}
  void show_popup_menu(uikit::Window&, uikit::Point, std::vector<uikit::MenuItem>,
                       const uikit::MenuStyle&) override {}
};

class RecordingApplication final : public Application {
 public:
  std::vector<std::string> log;
  std::vector<std::size_t> font_sizes;  // bytes of each font handed over
  std::optional<Error> font_error;      // answer add_fonts with this
  // Clear it to start up with no primary display.
  std::optional<uikit::Bounds> display = uikit::Bounds{{0, 0}, {1920, 1080}};
  std::optional<uikit::WindowOptions> opened_options;
  std::shared_ptr<uikit::HttpClient> http;
  // Null until open_window; opening another window replaces and destroys the previous one.
  std::unique_ptr<RecordingWindow> window;
  std::function<void(const RecordingApplication&)> on_destroy;  // to look at it afterwards
  bool hold_first_frame = false;  // the window's first frame comes at paint_first_frame()

  // The hook runs while the log and the window still exist. The explicit reset is needed because
  // members are destroyed in reverse order, which would take the executor and the App, declared
  // below, before the window.
  ~RecordingApplication() override {
    if (on_destroy) on_destroy(*this);
    window.reset();  // first: its view's jobs and timers refer to the executor
  }

  void set_http_client(std::shared_ptr<uikit::HttpClient> client) override {
    log.push_back("set_http_client");
    http = std::move(client);
  }
  // Entries between "run" and "run returned" were made by the launch callback itself; work it left
  // on the executor is logged after them.
  void run(std::function<void(Application&)> on_launch) override {
    log.push_back("run");
    on_launch(*this);
    log.push_back("run returned");
  }
  void init_widget_kit() override { log.push_back("init_widget_kit"); }
  Result<void> add_fonts(std::span<const std::span<const std::byte>> fonts) override {
    log.push_back("add_fonts");
    // Sizes are recorded before the error is considered, so a refused call still shows what it was
    // given.
    for (const auto& font : fonts) font_sizes.push_back(font.size());
    if (font_error) return fail(*font_error);
    return {};
  }
  void bind_keys(std::vector<uikit::KeyBinding> bindings) override {
    log.push_back("bind_keys " + std::to_string(bindings.size()));
    app_.bind_keys(std::move(bindings));
  }
  // Menu names share one entry, so menus named A and B give "set_menus A B".
  void set_menus(std::vector<uikit::Menu> menus) override {
    std::string line = "set_menus";
    for (const uikit::Menu& menu : menus) line += " " + menu.name;
    log.push_back(line);
  }
  uikit::App& app() override { return app_; }
  uikit::Platform& platform() override { return platform_; }
  uikit::Executor& executor() override { return executor_; }
  std::optional<uikit::Bounds> primary_display() const override { return display; }
  Result<ShellWindow*> open_window(const uikit::WindowOptions& options,
                                   BuildWindow build) override {
    log.push_back("open_window " + options.title);
    opened_options = options;
    window = std::make_unique<RecordingWindow>(options.bounds.value_or(uikit::Bounds{}), &app_);
    // Must come before build, which may register first-paint callbacks that would otherwise run
    // immediately.
    if (hold_first_frame) window->hold_first_frame();
    window->test_window().set_render(build(*window));
    // The application keeps ownership; the pointer is good until another window is opened or the
    // application is destroyed.
    return window.get();
  }
  void activate() override { log.push_back("activate"); }
  // Only records the request, which quitting() then reports; the window and pending work stay as
  // they are.
  void quit() override {
    log.push_back("quit");
    app_.quit();
  }
  bool quitting() const override { return app_.quit_requested(); }
  // The same object as executor(), with its concrete type so that a test can advance the clock.
  uikit::ManualExecutor& manual_executor() { return executor_; }

 private:
  uikit::App app_;
  uikit::ManualExecutor executor_;
  NullPlatform platform_;
};

}  // namespace lumora::app::testing
