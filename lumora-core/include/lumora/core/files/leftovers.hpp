#pragma once

// What writers killed half-way leave beside their targets: temporary files that no later write
// takes over. A run removes those older than itself from a folder it writes to.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lumora::files {

// A regular file directly in a folder, as one stat of the entry itself tells.
struct FolderFile {
  std::string name{};
  std::int64_t modified_ns = 0;  // since the epoch
  std::uint64_t size = 0;
};

// The regular files directly in the folder open at `folder_fd`, which stays open: links are
// not followed and no file is opened. Empty when the folder cannot be listed.
std::vector<FolderFile> list_regular_files(int folder_fd);

// Removes from the folder, and from `files`, those that `is_leftover` names and that were last
// changed before `before_ns`: a write still going on started later. One that cannot be removed
// stays in the list.
void remove_leftovers(int folder_fd, std::vector<FolderFile>& files,
                      const std::function<bool(std::string_view name)>& is_leftover,
                      std::int64_t before_ns);

}  // namespace lumora::files
