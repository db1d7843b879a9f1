#pragma once

// The root render in a headless window over a test view, as the program draws it: the frame's
// bookkeeping, then the render. With the embedded assets, a platform that records what it is
// asked to open, and outlines of the drawn tree.

#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "lumora/app/assets/embedded_assets.hpp"
#include "lumora/app/commands/root_view.hpp"
#include "lumora/app/ui/root_render.hpp"
#include "shell/test_view.hpp"
#include "support/test_application.hpp"
#include "uikit/animation.hpp"
#include "uikit/platform.hpp"

namespace lumora::app::testing {

// Runs the work an image client's threads hand back to `images` (the decodes of arrived
// pictures), and not the view's, until `done` holds; false after the time-out. The answers come
// from other threads, so the loop sleeps a little between rounds.
inline bool pump_images_until(uikit::ManualExecutor& images, const std::function<bool()>& done,
                              std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    images.run_pending();
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

struct RenderedRoot : TestView {
  EmbeddedAssets assets{kit_assets()};

  explicit RenderedRoot(AppContext context = {}, TestViewOptions options = {})
      : TestView(std::move(context), options) {
    uikit::set_executor(*window, *executor);
    window->set_assets(&assets);
    window->set_render([this](uikit::Cx& cx) -> uikit::Element& {
      prepare_root_frame(view(), cx.window().viewport());
      return ui::render_root(cx, std::as_const(view()));
    });
    window->layout({1200, 800});
    window->focus(view().controls.focus_handle);
  }

  // The drawn tree down to `depth` levels below "root": kind, id and bounds, one a line.
  std::string outline(int depth) {
    window->layout();
    std::istringstream lines(window->dump_tree());
    std::string out;
    for (std::string line; std::getline(lines, line);) {
      const std::size_t indent = line.find_first_not_of(' ');
      if (static_cast<int>(indent / 2) > depth) continue;
      out += line + "\n";
    }
    return out;
  }
};

}  // namespace lumora::app::testing
