#pragma once

// A platform whose prompts and folder pickers wait for the test to answer them, and which
// records the links it was asked to open.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/command_fixture.hpp"
#include "uikit/platform.hpp"

namespace lumora::app::testing {

class ScriptedPlatform final : public uikit::Platform {
 public:
  std::vector<uikit::Prompt> prompts;
  std::vector<uikit::PromptAnswer> prompt_answers;
  std::vector<uikit::FolderPickOptions> pickers;
  std::vector<uikit::FoldersPicked> picker_answers;
  std::vector<std::string> opened_urls;

  Result<void> open_url(std::string_view url) override {
    opened_urls.emplace_back(url);
    return {};
  }
  void write_clipboard_text(std::string) override {}
  Result<void> write_clipboard_image(const uikit::ClipboardImage&) override { return {}; }
  void prompt(uikit::Window*, uikit::Prompt prompt, uikit::PromptAnswer answer) override {
    prompts.push_back(std::move(prompt));
    prompt_answers.push_back(std::move(answer));
  }
  void pick_folders(uikit::Window*, uikit::FolderPickOptions options,
                    uikit::FoldersPicked picked) override {
    pickers.push_back(std::move(options));
    picker_answers.push_back(std::move(picked));
  }
  void show_popup_menu(uikit::Window&, uikit::Point, std::vector<uikit::MenuItem>,
                       const uikit::MenuStyle&) override {}
};

// A fake xdg-open first on PATH while it lives: what open_path hands the desktop. With no file
// manager on the session bus, a reveal opens the file's folder.
struct ShellRecorder {
  ScratchDir dir;
  FakeOpener opener{dir.path};
};

}  // namespace lumora::app::testing
