/*
 * Remembers an unfinished sign-out across restarts by the mere presence of a marker file, which is
 * written empty. While the marker stands, load_token_after_sign_out yields no token and tries
 * again to clear the store; without one it simply loads. A directory at the path does not count as
 * a marker.
 */
#include "lumora/core/token/sign_out_marker.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "files/file_io.hpp"
#include "lumora/api/text/text.hpp"

namespace lumora {

Result<void> mark_sign_out_pending(const std::filesystem::path& marker) {
  if (marker.has_parent_path()) {
    if (Result<void> created = files::create_folders(marker.parent_path()); !created) {
      return created;
    }
  }
  std::filesystem::path temporary = marker;
  temporary += ".tmp";
  return files::as_result(
      files::replace_whole_file({.target = marker, .temporary = temporary}, ""));
}

Result<void> unmark_sign_out_pending(const std::filesystem::path& marker) {
  struct stat info {};
  if (::lstat(marker.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return {};
  Result<void> removed = files::remove_file(marker);
  if (!removed) {
    fmt::print(stderr,
               "the sign-out marker {} cannot be removed ({}); every start is signed out until it "
               "is\n",
               text::decode_lossy(marker.native()), removed.error().message);
  }
  return removed;
}

bool sign_out_pending(const std::filesystem::path& marker) {
  struct stat info {};
  if (::lstat(marker.c_str(), &info) == 0) return !S_ISDIR(info.st_mode);
  // A marker that cannot be looked at may be there: the safe side is signed out.
  return errno != ENOENT && errno != ENOTDIR;
}

std::optional<std::string> load_token_after_sign_out(
    TokenStore& store, const std::optional<std::filesystem::path>& marker) {
  if (!marker || !sign_out_pending(*marker)) return store.load();
  // The marker is removed only after the store was cleared. If clearing fails it stays, so the
  // next load tries again and the old token is not returned.
  if (store.clear()) (void)unmark_sign_out_pending(*marker);
  return std::nullopt;
}

}  // namespace lumora
