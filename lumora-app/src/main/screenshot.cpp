#include "lumora/app/main/screenshot.hpp"

#include <QImage>
#include <QString>
#include <cstdio>
#include <memory>

#include "lumora/app/main/main_window.hpp"

namespace lumora::app {

namespace {

constexpr std::chrono::milliseconds poll_interval{50};

struct Pending {
  Application* app = nullptr;
  ShellWindow* window = nullptr;
  std::filesystem::path file;
  bool painted = false;
  std::chrono::steady_clock::time_point deadline;
};

void save_and_quit(const Pending& pending) {
  const QImage image = pending.window->grab();
  const std::filesystem::path absolute = std::filesystem::absolute(pending.file);
  if (image.isNull() || !image.save(QString::fromStdString(absolute.string()), "PNG")) {
    std::fprintf(stderr, "screenshot: cannot write %s\n", absolute.c_str());
  } else {
    std::printf("screenshot saved to %s\n", absolute.c_str());
    std::fflush(stdout);
  }
  pending.app->quit();
}

void poll(std::shared_ptr<Pending> pending) {
  const bool settled = pending->painted && pending->app->startup_jobs().idle();
  if (settled || std::chrono::steady_clock::now() >= pending->deadline) {
    if (!settled) std::fprintf(stderr, "screenshot: start-up did not settle, taking it now\n");
    // One more turn of the loop, so that a frame asked for by the last answer is painted.
    pending->window->window().notify();
    pending->app->executor().after(poll_interval, [pending] { save_and_quit(*pending); });
    return;
  }
  pending->app->executor().after(poll_interval, [pending] { poll(pending); });
}

}  // namespace

void screenshot_when_settled(Application& app, std::filesystem::path file) {
  const std::optional<MainWindowHandle>& handle = main_window_handle();
  if (!handle) {
    std::fprintf(stderr, "screenshot: there is no main window\n");
    app.quit();
    return;
  }
  auto pending = std::make_shared<Pending>(
      Pending{.app = &app,
              .window = handle->window,
              .file = std::move(file),
              .deadline = std::chrono::steady_clock::now() + screenshot_wait_limit});
  handle->window->on_first_paint([pending] { pending->painted = true; });
  poll(pending);
}

}  // namespace lumora::app
