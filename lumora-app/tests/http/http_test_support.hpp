#pragma once

// What the image client and cache tests share: the bounded task runner and the temporary
// folder of tools/test-support, sparse files with set times, and a folder listing.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "test_support/files.hpp"
#include "test_support/run_task.hpp"

namespace lumora::app::testing {

using lumora::testing::read_bytes;
using lumora::testing::run_task;
using lumora::testing::task_bound;
using lumora::testing::write_bytes;

// The shared temporary folder, joined with a name by `/`.
class TempFolder : public lumora::testing::TempDir {
 public:
  std::filesystem::path operator/(const std::string& name) const { return path() / name; }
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
