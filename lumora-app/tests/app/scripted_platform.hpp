#pragma once

// A platform whose prompts and folder pickers wait for the test to answer them, and which
// records the links it was asked to open.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "lumora/app/app/shell_stand_ins.hpp"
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
  void show_popup_menu(uikit::Window&, uikit::Point, std::vector<uikit::MenuItem>) override {}
};

// One thing open_path handed the desktop.
struct ShellOpenRecord {
  ShellOpenKind kind = ShellOpenKind::Share;
  std::filesystem::path path{};
  bool operator==(const ShellOpenRecord&) const = default;
};

// Records what open_path hands the desktop while it lives.
struct ShellRecorder {
  std::vector<ShellOpenRecord> opened;
  ShellRecorder() {
    set_shell_opener([this](ShellOpenKind kind, const std::filesystem::path& path) -> Result<void> {
      opened.push_back({kind, path});
      return {};
    });
  }
  // Afterwards nothing reaches the desktop from a test.
  ~ShellRecorder() {
    set_shell_opener(
        [](ShellOpenKind, const std::filesystem::path&) -> Result<void> { return {}; });
  }
};

}  // namespace lumora::app::testing
