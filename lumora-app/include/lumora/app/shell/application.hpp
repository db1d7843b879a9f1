#pragma once

// The UI application as the start-up sees it: the kit's application object with its asset
// source and image HTTP client, the platform's fonts, key bindings, menus and windows. The
// program runs on QtApplication; tests drive the start-up on a recording one.

#include <QImage>
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lumora/api/result.hpp"
#include "uikit/app.hpp"
#include "uikit/assets.hpp"
#include "uikit/executor.hpp"
#include "uikit/geometry.hpp"
#include "uikit/http.hpp"
#include "uikit/keystroke.hpp"
#include "uikit/menu.hpp"
#include "uikit/native_window.hpp"
#include "uikit/platform.hpp"
#include "uikit/window.hpp"

namespace lumora::app {

// Jobs that must be answered before the window counts as settled (the screenshot waits for
// them). begin() on the UI thread; the token may be dropped on any thread.
class StartupJobs {
 public:
  using Token = std::shared_ptr<void>;
  Token begin();
  bool idle() const { return running_->load() == 0; }

 private:
  std::shared_ptr<std::atomic<int>> running_ = std::make_shared<std::atomic<int>>(0);
};

// One open window of the application.
class ShellWindow {
 public:
  virtual ~ShellWindow() = default;
  virtual uikit::Window& window() = 0;
  virtual uikit::Bounds bounds() const = 0;  // on the screen, logical pixels
  virtual bool maximized_or_fullscreen() const = 0;
  virtual void minimize() = 0;
  virtual void close() = 0;                                      // asks the close hook
  virtual void on_should_close(std::function<bool()> hook) = 0;  // false keeps it open
  virtual void on_bounds_changed(std::function<void(uikit::Bounds)> observer) = 0;
  virtual void on_first_paint(std::function<void()> done) = 0;  // each, after the first frame
  // After each paint until `painted` returns true; a window that paints nothing of its own
  // (the tests') never calls it.
  virtual void on_each_paint(std::function<bool()> painted) { (void)painted; }
  virtual QImage grab() = 0;  // the window's own pixels
};

// Builds the window's content while the window is being opened; returns its render.
using BuildWindow = std::function<uikit::RenderFn(ShellWindow&)>;

class Application {
 public:
  virtual ~Application() = default;
  virtual void set_http_client(std::shared_ptr<uikit::HttpClient> client) = 0;
  // Calls on_launch once the platform is ready and returns when the application has quit.
  virtual void run(std::function<void(Application&)> on_launch) = 0;

  virtual void init_widget_kit() = 0;
  virtual Result<void> add_fonts(std::span<const std::span<const std::byte>> fonts) = 0;
  virtual void bind_keys(std::vector<uikit::KeyBinding> bindings) = 0;
  virtual void set_menus(std::vector<uikit::Menu> menus) = 0;
  virtual uikit::App& app() = 0;  // application-level action listeners
  virtual uikit::Platform& platform() = 0;
  virtual uikit::Executor& executor() = 0;
  virtual std::optional<uikit::Bounds> primary_display() const = 0;  // none: no display known
  // Device pixels a logical pixel on the primary display; none: not known.
  virtual std::optional<double> primary_display_pixel_ratio() const { return std::nullopt; }
  virtual Result<ShellWindow*> open_window(const uikit::WindowOptions& options,
                                           BuildWindow build) = 0;
  virtual void activate() = 0;  // to the front, even when another application is active
  virtual void quit() = 0;
  virtual bool quitting() const = 0;
  StartupJobs& startup_jobs() { return startup_jobs_; }

 private:
  StartupJobs startup_jobs_;
};

}  // namespace lumora::app
