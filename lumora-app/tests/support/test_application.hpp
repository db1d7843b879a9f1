#pragma once

// An application without a desktop for the tests: its key map and executor are real, its
// platform writes down the links, clipboard texts, prompts and popup menus it is asked for,
// and it opens windows only where a test says how (the scenario tests).

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lumora/app/shell/application.hpp"
#include "uikit/app.hpp"
#include "uikit/executor.hpp"
#include "uikit/platform.hpp"

namespace lumora::app::testing {

class RecordingPlatform final : public uikit::Platform {
 public:
  struct Popup {
    uikit::Point at{};
    std::vector<uikit::MenuItem> items{};
    uikit::MenuStyle style{};
  };
  std::vector<std::string> opened;
  std::vector<std::string> clipboard;
  std::vector<Popup> popups;
  std::vector<uikit::Prompt> prompts;
  std::vector<uikit::PromptAnswer> prompt_answers;  // the test answers them

  Result<void> open_url(std::string_view url) override {
    opened.emplace_back(url);
    return {};
  }
  void write_clipboard_text(std::string text) override { clipboard.push_back(std::move(text)); }
  Result<void> write_clipboard_image(const uikit::ClipboardImage&) override { return {}; }
  void prompt(uikit::Window*, uikit::Prompt prompt, uikit::PromptAnswer answer) override {
    prompts.push_back(std::move(prompt));
    prompt_answers.push_back(std::move(answer));
  }
  void pick_folders(uikit::Window*, uikit::FolderPickOptions, uikit::FoldersPicked) override {}
  void show_popup_menu(uikit::Window&, uikit::Point at, std::vector<uikit::MenuItem> items,
                       const uikit::MenuStyle& style) override {
    popups.push_back(Popup{at, std::move(items), style});
  }
};

class TestApplication final : public Application {
 public:
  explicit TestApplication(uikit::Executor& executor) : executor_(executor) {}
  std::vector<std::string> log;  // "quit", "set_menus"
  std::vector<uikit::Menu> menus;
  RecordingPlatform recording_platform;
  std::shared_ptr<uikit::HttpClient> http_client;  // as the start-up set it
  std::optional<uikit::Bounds> display;
  // Set: windows open through it; else opening one fails.
  std::function<Result<ShellWindow*>(const uikit::WindowOptions&, BuildWindow)> open_window_with;

  void set_http_client(std::shared_ptr<uikit::HttpClient> client) override {
    http_client = std::move(client);
  }
  void run(std::function<void(Application&)> on_launch) override { on_launch(*this); }
  void init_widget_kit() override {}
  Result<void> add_fonts(std::span<const std::span<const std::byte>>) override { return {}; }
  void bind_keys(std::vector<uikit::KeyBinding> bindings) override {
    app_.bind_keys(std::move(bindings));
  }
  void set_menus(std::vector<uikit::Menu> set) override {
    log.push_back("set_menus");
    menus = std::move(set);
  }
  uikit::App& app() override { return app_; }
  uikit::Platform& platform() override { return recording_platform; }
  uikit::Executor& executor() override { return executor_; }
  std::optional<uikit::Bounds> primary_display() const override { return display; }
  Result<ShellWindow*> open_window(const uikit::WindowOptions& options,
                                   BuildWindow build) override {
    if (!open_window_with) return fail(Error{"no screen to open a window on"});
    return open_window_with(options, std::move(build));
  }
  void activate() override {}
  void quit() override {
    log.push_back("quit");
    app_.quit();
  }
  bool quitting() const override { return app_.quit_requested(); }

 private:
  uikit::Executor& executor_;
  uikit::App app_;
};

}  // namespace lumora::app::testing
