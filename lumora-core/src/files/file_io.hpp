#pragma once

// Whole-file reads and writes with errors as values (no exceptions, no partial reads). Every
// file of ours that is replaced whole (settings, ledger, token, key, metadata) goes through
// replace_whole_file.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "lumora/base/result.hpp"

namespace lumora::files {

// Our own files are small; anything larger is not one of them.
inline constexpr std::size_t max_file_bytes = 16 * 1024 * 1024;

Error io_error(std::string_view what, const std::error_code& code);

// Fails when missing, unreadable, not a regular file or larger than `max_bytes`.
Result<std::string> read_file(const std::filesystem::path& path,
                              std::size_t max_bytes = max_file_bytes);
enum class FileMode {
  Shared,     // 0666 less the umask
  OwnerOnly,  // 0600
};

struct WholeFile {
  std::filesystem::path target;
  // Beside the target, so that the rename stays on one file system. Its writers must take
  // turns: a file found at this name is taken for a leftover of a write that was killed.
  std::filesystem::path temporary;
  FileMode mode = FileMode::Shared;
};

struct WriteError {
  std::string message;     // the step and its file: "could not write {temporary}: {reason}"
  std::error_code reason;  // the system's own
};

// Writes `bytes` to the temporary (created afresh, never through a link), flushes it to disk,
// renames it over the target and flushes the folder, so that the target is the old or the new
// whole file, also after a crash. When a step up to the rename fails the temporary is removed
// and the target keeps its old content. Once renamed, the file is written: a folder that
// cannot be flushed then is one line on standard error.
Result<void, WriteError> replace_whole_file(const WholeFile& file, std::string_view bytes);

// The failure as the message alone.
inline Result<void> as_result(const Result<void, WriteError>& written) {
  if (written) return {};
  return fail(Error{written.error().message});
}

// The folders it creates are owner-only (0700); existing ones keep their mode.
Result<void> create_folders(const std::filesystem::path& folder);
// A missing file counts as removed.
Result<void> remove_file(const std::filesystem::path& path);

}  // namespace lumora::files
