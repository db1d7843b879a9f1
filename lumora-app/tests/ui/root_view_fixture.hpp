#pragma once

// The root render in a headless window over a bare root view, with the embedded assets, a
// platform that records the addresses it is asked to open, and outlines of the drawn tree.

#include <sstream>
#include <string>
#include <vector>

#include "../app/root_fixture.hpp"
#include "lumora/app/assets/embedded_assets.hpp"
#include "lumora/app/ui/root_render.hpp"
#include "uikit/animation.hpp"
#include "uikit/platform.hpp"

namespace lumora::app::testing {

class LinkRecordingPlatform final : public uikit::Platform {
 public:
  Result<void> open_url(std::string_view url) override {
    opened.emplace_back(url);
    return {};
  }
  void write_clipboard_text(std::string) override {}
  Result<void> write_clipboard_image(const uikit::ClipboardImage&) override { return {}; }
  void prompt(uikit::Window*, uikit::Prompt, uikit::PromptAnswer) override {}
  void pick_folders(uikit::Window*, uikit::FolderPickOptions, uikit::FoldersPicked) override {}
  void show_popup_menu(uikit::Window&, uikit::Point, std::vector<uikit::MenuItem>) override {}
  std::vector<std::string> opened;
};

struct RenderedRoot : BareRoot {
  EmbeddedAssets assets{kit_assets()};
  LinkRecordingPlatform platform;

  RenderedRoot() {
    view().platform = &platform;
    uikit::set_executor(*window, *executor);
    window->set_assets(&assets);
    window->set_render(
        [this](uikit::Cx& cx) -> uikit::Element& { return ui::render_root(cx, view(), handle()); });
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
