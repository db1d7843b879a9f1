#pragma once

// What the command tests share: a root view on the manual executor with a download folder, a
// ledger path and a download client, a loopback photo server, a recording clipboard, and a
// fake xdg-open first on PATH that writes down its arguments and runs nothing.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fake_service/fake_service.hpp"
#include "lumora/app/shell/lumora.hpp"
#include "support/root_fixture.hpp"
#include "uikit/platform.hpp"

namespace lumora::app::testing {

namespace fs = std::filesystem;

struct ScratchDir {
  fs::path path;
  ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "lumora-commands-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~ScratchDir() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
};

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Records each image handed to it; refuses when `refuse` is set.
class RecordingClipboard final : public uikit::Platform {
 public:
  std::vector<uikit::ClipboardImage> images;
  bool refuse = false;
  Result<void> open_url(std::string_view) override { return {}; }
  void write_clipboard_text(std::string) override {}
  Result<void> write_clipboard_image(const uikit::ClipboardImage& image) override {
    if (refuse) return fail(Error{"the clipboard is owned elsewhere"});
    images.push_back(image);
    return {};
  }
  void prompt(uikit::Window*, uikit::Prompt, uikit::PromptAnswer) override {}
  void pick_folders(uikit::Window*, uikit::FolderPickOptions, uikit::FoldersPicked) override {}
  void show_popup_menu(uikit::Window&, uikit::Point, std::vector<uikit::MenuItem>,
                       const uikit::MenuStyle&) override {}
};

// A fake xdg-open first on PATH for the life of the object. Each run writes its arguments,
// NUL-terminated, to a file of its own in `records`, renamed into place when complete.
class FakeOpener {
 public:
  explicit FakeOpener(const fs::path& root) : bin_(root / "bin"), records_(root / "opened") {
    fs::create_directories(bin_);
    fs::create_directories(records_);
    const fs::path script = bin_ / "xdg-open";
    std::ofstream(script) << "#!/bin/sh\n"
                          << "out='" << records_.string() << "'/run.$$\n"
                          << "printf '%s\\0' \"$@\" > \"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n";
    fs::permissions(script, fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    saved_path_ = path != nullptr ? std::optional<std::string>(path) : std::nullopt;
    const std::string rest = saved_path_ ? ":" + *saved_path_ : ":/usr/bin:/bin";
    ::setenv("PATH", (bin_.string() + rest).c_str(), 1);
  }
  ~FakeOpener() {
    if (saved_path_) {
      ::setenv("PATH", saved_path_->c_str(), 1);
    } else {
      ::unsetenv("PATH");
    }
  }
  FakeOpener(const FakeOpener&) = delete;
  FakeOpener& operator=(const FakeOpener&) = delete;

  // The argument lists of the runs finished so far (in no particular order).
  std::vector<std::vector<std::string>> runs() const {
    std::vector<std::vector<std::string>> runs;
    for (const auto& file : fs::directory_iterator(records_)) {
      if (file.path().extension() == ".tmp") continue;
      const std::string text = read_file(file.path());
      std::vector<std::string> arguments;
      std::size_t start = 0;
      for (std::size_t end = text.find('\0'); end != std::string::npos;
           start = end + 1, end = text.find('\0', start)) {
        arguments.push_back(text.substr(start, end - start));
      }
      runs.push_back(std::move(arguments));
    }
    return runs;
  }
  // Waits for the next run to finish and takes it; none after the time-out.
  std::optional<std::vector<std::string>> next_run(
      std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    if (!wait_until([&] { return runs().size() > taken_; }, timeout)) return std::nullopt;
    ++taken_;
    // Each test waits for one run before it starts the next, so the new one is the only new one.
    for (const auto& file : fs::directory_iterator(records_)) {
      if (file.path().extension() == ".tmp" || seen_.contains(file.path())) continue;
      seen_.insert(file.path());
      const std::string text = read_file(file.path());
      std::vector<std::string> arguments;
      std::size_t start = 0;
      for (std::size_t end = text.find('\0'); end != std::string::npos;
           start = end + 1, end = text.find('\0', start)) {
        arguments.push_back(text.substr(start, end - start));
      }
      return arguments;
    }
    return std::nullopt;
  }

 private:
  fs::path bin_;
  fs::path records_;
  std::optional<std::string> saved_path_;
  std::size_t taken_ = 0;
  std::set<fs::path> seen_;
};

inline Item photo(std::uint64_t id, const std::string& base_url, std::string extension = "jpg") {
  Item item;
  item.id = id;
  item.extension = std::move(extension);
  item.preview_url = base_url + "/preview/" + std::to_string(id);
  item.full_url = base_url + "/full/" + std::to_string(id);
  return item;
}

// A root view whose commands download from a loopback server into `dir`/"Pictures".
struct CommandRoot {
  ScratchDir dir;
  std::unique_ptr<fake_service::FakeService> server = fake_service::FakeService::start();
  BareRoot root;
  RecordingClipboard clipboard;

  CommandRoot() {
    Lumora& v = root.view();
    v.settings.download_folder = dir.path / "Pictures";
    v.ledger_path = dir.path / "config" / "downloads.json";
    v.api_client.base_url = "https://lumora.test";
    v.download_client = *net::HttpClient::build("Lumora/4.1.0 (linux)");
    v.platform = &clipboard;
  }
  Lumora& view() { return root.view(); }
  fs::path folder() const { return dir.path / "Pictures"; }
  std::string url() const { return server->base_url(); }
  Item item(std::uint64_t id, std::string extension = "jpg") const {
    return photo(id, url(), std::move(extension));
  }
  void serve(std::uint64_t id, fake_service::Reply reply) {
    server->route("GET", "/full/" + std::to_string(id), std::move(reply));
  }
  std::vector<std::string> toasts() { return toast_texts(view()); }
  // Runs the UI executor until `count` toasts were shown (expiry timers never run: the manual
  // clock stands still).
  bool pump_toasts(std::size_t count) {
    return pump_until(*root.executor, [&] { return view().toasts.size() >= count; });
  }
};

inline fake_service::Reply body(std::string bytes) {
  return fake_service::Reply{.status = 200, .content_type = "image/jpeg", .body = std::move(bytes)};
}

}  // namespace lumora::app::testing
