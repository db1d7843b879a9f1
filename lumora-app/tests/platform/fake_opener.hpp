#pragma once

// A fake xdg-open first on PATH for the life of the object: what a started program receives.
// Each run writes its arguments, NUL-terminated, to a file of its own, renamed into place when
// complete; nothing of them is run.

#include <stdlib.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "test_support/files.hpp"

namespace lumora::app::testing {

class FakeOpener {
 public:
  using Arguments = std::vector<std::string>;

  explicit FakeOpener(const std::filesystem::path& root)
      : bin_(root / "bin"), records_(root / "opened") {
    std::filesystem::create_directories(bin_);
    std::filesystem::create_directories(records_);
    const std::filesystem::path script = bin_ / "xdg-open";
    std::ofstream(script) << "#!/bin/sh\n"
                          << "out='" << records_.string() << "'/run.$$\n"
                          << "printf '%s\\0' \"$@\" > \"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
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

  // The argument lists of the runs finished so far, in no particular order.
  std::vector<Arguments> runs() const {
    std::vector<Arguments> runs;
    for (const std::filesystem::path& file : finished()) runs.push_back(arguments_in(file));
    return runs;
  }

  // Waits for a run not taken yet to finish and takes it; none after the time-out. A test
  // waits for one run before it starts the next, so the new one is the only new one.
  std::optional<Arguments> next_run(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      for (const std::filesystem::path& file : finished()) {
        if (seen_.insert(file).second) return arguments_in(file);
      }
      if (std::chrono::steady_clock::now() >= end) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

 private:
  std::vector<std::filesystem::path> finished() const {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(records_)) {
      if (entry.path().extension() != ".tmp") files.push_back(entry.path());
    }
    return files;
  }

  static Arguments arguments_in(const std::filesystem::path& file) {
    const std::string text = lumora::testing::read_bytes(file);
    Arguments arguments;
    std::size_t start = 0;
    for (std::size_t end = text.find('\0'); end != std::string::npos;
         start = end + 1, end = text.find('\0', start)) {
      arguments.push_back(text.substr(start, end - start));
    }
    return arguments;
  }

  std::filesystem::path bin_;
  std::filesystem::path records_;
  std::optional<std::string> saved_path_;
  std::set<std::filesystem::path> seen_;
};

}  // namespace lumora::app::testing
