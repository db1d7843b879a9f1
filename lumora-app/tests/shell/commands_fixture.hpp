#pragma once

// What the command tests share: photos, a test view whose commands go to a download folder
// and a ledger in a temporary folder on a fixed clock, a platform that waits for the test to
// answer its prompts and pickers, a shell window whose bounds the test sets, and a bounded
// wait for files that jobs nobody awaits leave behind.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "lumora/app/shell/application.hpp"
#include "lumora/core/records/entry.hpp"
#include "lumora/core/state/library.hpp"
#include "shell/test_view.hpp"
#include "test_support/files.hpp"
#include "uikit/platform.hpp"

namespace lumora::app::testing {

namespace fs = std::filesystem;

// 2026-12-13T22:30:00Z: the ledger's time stamps and the selection board's title.
inline constexpr std::chrono::system_clock::time_point fixed_now{std::chrono::seconds(1797201000)};

// Toasts the tests expect, in the program's own wording.
inline constexpr const char* download_error = "Download error Check you internet connection";
inline constexpr const char* cache_cleared = "Cache was successfully cleared";

inline Item photo(std::uint64_t id, const std::string& base_url = "https://img.lumora.test",
                  std::string extension = "jpg") {
  Item item;
  item.id = id;
  item.extension = std::move(extension);
  item.preview_url = base_url + "/preview/" + std::to_string(id);
  item.full_url = base_url + "/full/" + std::to_string(id);
  return item;
}

inline std::vector<Item> photos(std::uint64_t first, std::uint64_t last,
                                const std::string& base_url = "https://img.lumora.test") {
  std::vector<Item> items;
  for (std::uint64_t id = first; id <= last; ++id) items.push_back(photo(id, base_url));
  return items;
}

// The item ids of a ledger list, the state's or the file's, in their order.
template <typename Entries>
std::vector<std::uint64_t> ids_of(const Entries& entries) {
  std::vector<std::uint64_t> ids;
  for (const Entry& entry : entries) ids.push_back(entry.item.id);
  return ids;
}

// The ledger entry a download of `item` to `path` makes, on the fixed clock.
inline Entry entry_for(const AppState& state, const Item& item, fs::path path) {
  return new_ledger_entry(item, find_item_source(state, item), std::move(path), fixed_now);
}

// The settings, ledger and download folder live in `dir`; the clock stands at fixed_now.
inline AppContext command_context(const fs::path& dir,
                                  std::string base_url = "https://lumora.test") {
  AppContext context;
  context.api_client.base_url = std::move(base_url);
  context.settings.download_folder = dir / "Pictures";
  context.settings_path = dir / "config" / "settings.json";
  context.ledger_path = dir / "config" / "downloads.json";
  context.drag_out_dir = dir / "cache" / "drag-out";
  return context;
}

// A test view on recorded jobs (or on the runtime) with its files in a temporary folder.
struct CommandView {
  lumora::testing::TempDir dir;
  TestView t;

  explicit CommandView(TestViewOptions options = {}) : t(command_context(dir.path()), options) {
    t.services().clock = [] { return fixed_now; };
  }
  Lumora& view() { return t.view(); }
  AppState& state() { return t.view().core.state; }
  fs::path folder() const { return dir.path() / "Pictures"; }
  std::vector<std::string> toasts() { return toast_texts(t.view()); }
};

// Writes down what it is asked; prompts and folder pickers wait for the test's answer. The
// clipboard refuses an image when `refuse_images` is set.
class ScriptedPlatform final : public uikit::Platform {
 public:
  std::vector<std::string> opened;
  std::vector<std::string> clipboard_texts;
  std::vector<uikit::ClipboardImage> clipboard_images;
  bool refuse_images = false;
  std::vector<uikit::Prompt> prompts;
  std::vector<uikit::PromptAnswer> prompt_answers;
  std::vector<uikit::FolderPickOptions> pickers;
  std::vector<uikit::FoldersPicked> picker_answers;
  std::vector<uikit::Point> popups;

  Result<void> open_url(std::string_view url) override {
    opened.emplace_back(url);
    return {};
  }
  void write_clipboard_text(std::string text) override {
    clipboard_texts.push_back(std::move(text));
  }
  Result<void> write_clipboard_image(const uikit::ClipboardImage& image) override {
    if (refuse_images) return fail(Error{"the clipboard is owned elsewhere"});
    clipboard_images.push_back(image);
    return {};
  }
  void prompt(uikit::Window*, uikit::Prompt prompt, uikit::PromptAnswer answer) override {
    prompts.push_back(std::move(prompt));
    prompt_answers.push_back(std::move(answer));
  }
  void pick_folders(uikit::Window*, uikit::FolderPickOptions options,
                    uikit::FoldersPicked picked) override {
    pickers.push_back(std::move(options));
    picker_answers.push_back(std::move(picked));
  }
  void show_popup_menu(uikit::Window&, uikit::Point at, std::vector<uikit::MenuItem>,
                       const uikit::MenuStyle&) override {
    popups.push_back(at);
  }
};

// The application's window around the view, with the bounds and state the test sets.
class FakeShellWindow final : public ShellWindow {
 public:
  uikit::Bounds bounds_now{{40, 30}, {1000, 700}};
  bool maximized = false;
  int minimized = 0;

  uikit::Window& window() override { return window_; }  // not the view's: unused by it
  uikit::Bounds bounds() const override { return bounds_now; }
  bool maximized_or_fullscreen() const override { return maximized; }
  void minimize() override { ++minimized; }
  void close() override {}
  void on_should_close(std::function<bool()>) override {}
  void on_bounds_changed(std::function<void(uikit::Bounds)> observer) override {
    bounds_changed_ = std::move(observer);
  }
  // At once, unless the window holds its first paint until paint().
  void on_first_paint(std::function<void()> done) override {
    if (!hold_first_paint) return done();
    waiting_for_paint_.push_back(std::move(done));
  }
  QImage grab() override { return {}; }

  bool hold_first_paint = false;
  // The window paints: what waited for it runs.
  void paint() {
    hold_first_paint = false;
    for (auto& done : std::exchange(waiting_for_paint_, {})) done();
  }

  // The user moved or resized the window.
  void move_to(uikit::Bounds bounds) {
    bounds_now = bounds;
    if (bounds_changed_) bounds_changed_(bounds);
  }

 private:
  uikit::TestWindow window_;
  std::vector<std::function<void()>> waiting_for_paint_;
  std::function<void(uikit::Bounds)> bounds_changed_;
};

// Waits, running nothing, until `done` holds: for the files of jobs whose outcome nobody
// awaits (metadata, the drag-out clean-up). False after the time-out.
inline bool wait_until(const std::function<bool()>& done,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace lumora::app::testing
