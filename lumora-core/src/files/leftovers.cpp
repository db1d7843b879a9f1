#include "lumora/core/files/leftovers.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace lumora::files {

// Linux listings carry no size or time, so each entry costs one stat of the entry itself.
std::vector<FolderFile> list_regular_files(int folder_fd) {
  std::vector<FolderFile> files;
  const int listed_fd = ::dup(folder_fd);
  if (listed_fd < 0) return files;
  DIR* listing = ::fdopendir(listed_fd);
  if (listing == nullptr) {
    ::close(listed_fd);
    return files;
  }
  ::rewinddir(listing);  // the copy shares the offset of the descriptor it was made from
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
    struct stat info {};
    if (::fstatat(folder_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(info.st_mode)) continue;
    files.push_back(FolderFile{
        .name = std::string(name),
        .modified_ns = std::int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec,
        .size = static_cast<std::uint64_t>(info.st_size)});
  }
  ::closedir(listing);  // closes listed_fd
  return files;
}

void remove_leftovers(int folder_fd, std::vector<FolderFile>& files,
                      const std::function<bool(std::string_view name)>& is_leftover,
                      std::int64_t before_ns) {
  std::erase_if(files, [&](const FolderFile& file) {
    return file.modified_ns < before_ns && is_leftover(file.name) &&
           ::unlinkat(folder_fd, file.name.c_str(), 0) == 0;
  });
}

}  // namespace lumora::files
