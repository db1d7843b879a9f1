#pragma once

// The root render in a headless window over a bare root view, with the embedded assets, a
// platform that records the addresses it is asked to open, and outlines of the drawn tree.

#include <sstream>
#include <string>
#include <vector>

#include "../app/root_fixture.hpp"
#include "../app/test_application.hpp"
#include "lumora/app/assets/embedded_assets.hpp"
#include "lumora/app/ui/root_render.hpp"
#include "uikit/animation.hpp"
#include "uikit/platform.hpp"

namespace lumora::app::testing {

struct RenderedRoot : BareRoot {
  EmbeddedAssets assets{kit_assets()};
  TestApplication app{*executor};
  RecordingPlatform& platform = app.recording_platform;

  RenderedRoot() {
    view().platform = &platform;
    uikit::set_executor(*window, *executor);
    window->set_assets(&assets);
    window->set_render(
        [this](uikit::Cx& cx) -> uikit::Element& { return ui::render_root(cx, view(), handle(), app); });
    window->layout({1200, 800});
    window->focus(view().focus_handle);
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
