/*
 * Waits for the main window to paint and the start-up jobs to finish, then saves a picture of it
 * or prints the memory in use, and quits. Both uses share one waiting loop, which reschedules
 * itself on the executor and passes its state along in a shared object. When the deadline passes
 * first, the final step still runs, after a message on stderr. The main window has to be open
 * beforehand. The last function stands apart and judges from the latest paint which screen is up.
 */
#include "lumora/app/main/screenshot.hpp"

#include <QImage>
#include <QString>
#include <cstdio>
#include <functional>
#include <memory>

#include "lumora/app/main/main_window.hpp"

namespace lumora::app {

namespace {

constexpr std::chrono::milliseconds poll_interval{50};

struct Pending {
  const char* who = "";  // what waits, for the messages
  Application* app = nullptr;
  ShellWindow* window = nullptr;
  std::filesystem::path file;
  bool painted = false;
  std::chrono::steady_clock::time_point deadline;
  std::function<void(const Pending&)> settled;
};

void save_and_quit(const Pending& pending) {
  const QImage image = pending.window->grab();
  const std::filesystem::path absolute = std::filesystem::absolute(pending.file);
  // The format is given outright, so the file is a PNG whatever its extension says.
  if (image.isNull() || !image.save(QString::fromStdString(absolute.string()), "PNG")) {
    std::fprintf(stderr, "screenshot: cannot write %s\n", absolute.c_str());
  } else {
    std::printf("screenshot saved to %s\n", absolute.c_str());
    std::fflush(stdout);
  }
  // Reached after a failed save as well, or the program would go on running.
  pending.app->quit();
}

// Each scheduled call holds a share of the state, which keeps it alive until the last callback has
// run. Idle jobs alone are not enough: the window must have painted too.
void poll(std::shared_ptr<Pending> pending) {
  const bool settled = pending->painted && pending->app->startup_jobs().idle();
  if (settled || std::chrono::steady_clock::now() >= pending->deadline) {
    if (!settled) std::fprintf(stderr, "%s: start-up did not settle, going on now\n", pending->who);
    // One more turn of the loop, so that a frame asked for by the last answer is painted.
    pending->window->window().notify();
    pending->app->executor().after(poll_interval, [pending] { pending->settled(*pending); });
    return;
  }
  pending->app->executor().after(poll_interval, [pending] { poll(pending); });
}

// The text in who is kept as a pointer until the end of the wait, so it must be a literal or live
// as long.
void when_settled(Application& app, const char* who, std::filesystem::path file,
                  std::function<void(const Pending&)> settled) {
  const std::optional<MainWindowHandle>& handle = main_window_handle();
  if (!handle) {
    std::fprintf(stderr, "%s: there is no main window\n", who);
    app.quit();
    return;
  }
  auto pending = std::make_shared<Pending>(
      Pending{.who = who,
              .app = &app,
              .window = handle->window,
              .file = std::move(file),
              .deadline = std::chrono::steady_clock::now() + screenshot_wait_limit,
              .settled = std::move(settled)});
  handle->window->on_first_paint([pending] { pending->painted = true; });
  poll(pending);
}

// VmRSS of this process in kB; 0 without it.
long resident_kb() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return 0;
  char line[256];
  long kb = 0;
  while (std::fgets(line, sizeof line, status)) {
    // The count is 1 only if the label matches and a number follows; the space matches a run of
    // blanks, so "VmRSS:   5120 kB" gives 5120.
    if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) break;
  }
  std::fclose(status);
  return kb;
}

}  // namespace

void screenshot_when_settled(Application& app, std::filesystem::path file) {
  when_settled(app, "screenshot", std::move(file), save_and_quit);
}

void report_at_rest(Application& app) {
  when_settled(app, "at rest", {}, [](const Pending& pending) {
    // Memory is read after a further quiet period. Only the application pointer is captured,
    // because the pending state may be gone by then.
    pending.app->executor().after(quiet_before_rest, [app = pending.app] {
      std::printf("at rest: resident %ld kB\n", resident_kb());
      std::fflush(stdout);
      app->quit();
    });
  });
}

// Gives nothing until a screen is ready: the form needs a visible area, and the grid needs at
// least one picture drawn with none missing. 12 drawn and 0 missing is "photos"; 11 and 1 is not
// yet. The views returned point at literals and stay valid.
std::optional<std::string_view> usable_screen_drawn(const uikit::Window& window) {
  if (const auto form = window.visible_bounds({"sign-in"});
      form && form->size.width > 0 && form->size.height > 0) {
    return "sign-in";
  }
  // The grid's cards are its only pictures at the start; each one in view must have come.
  const uikit::PaintTally& painted = window.last_paint();
  if (!window.find({"main"}).empty() && painted.remote_images_drawn > 0 &&
      painted.remote_images_missing == 0) {
    return "photos";
  }
  return std::nullopt;
}

}  // namespace lumora::app
