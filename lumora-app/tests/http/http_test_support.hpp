#pragma once

// What the image client and cache tests share: a task runner with a bound, a temporary
// folder, sparse files with set times, and a folder listing.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "lumora/api/net/runtime.hpp"

namespace lumora::app::testing {

inline constexpr std::chrono::seconds task_bound{20};

template <typename T>
std::optional<T> run_task(net::Task<T> task) {
  auto handle = net::network_runtime().spawn(std::move(task));
  auto outcome = handle.wait_for(task_bound);
  if (!outcome) {
    ADD_FAILURE() << "the task did not end in time";
    return std::nullopt;
  }
  if (!outcome->has_value()) {
    ADD_FAILURE() << outcome->error().message;
    return std::nullopt;
  }
  return std::move(**outcome);
}

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumora-app-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) ADD_FAILURE() << "no temporary folder";
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline constexpr std::uint64_t mib = 1024 * 1024;

// A file of that size that takes no disk space, last written at `seconds` after 1970.
inline void make_sparse_file(const std::filesystem::path& path, std::uint64_t size,
                             std::int64_t seconds) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
  ::close(fd);
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every entry name directly in the folder with its size (-1 for anything but a regular file).
inline std::map<std::string, std::int64_t> listing(const std::filesystem::path& folder) {
  std::map<std::string, std::int64_t> entries;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const bool regular = entry.is_regular_file() && !entry.is_symlink();
    entries[entry.path().filename().string()] =
        regular ? static_cast<std::int64_t>(entry.file_size()) : -1;
  }
  return entries;
}

}  // namespace lumora::app::testing
