#pragma once

// Whole-file reads and writes with errors as values (no exceptions, no partial reads).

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
  OwnerOnly,  // 0600, also when the file existed with a wider mode
};

// Creates or truncates the file, writes every byte and flushes it to disk.
Result<void> write_file(const std::filesystem::path& path, std::string_view bytes,
                        FileMode mode = FileMode::Shared);
// The folders it creates are owner-only (0700); existing ones keep their mode.
Result<void> create_folders(const std::filesystem::path& folder);
Result<void> replace_file(const std::filesystem::path& from, const std::filesystem::path& to);
// A missing file counts as removed.
Result<void> remove_file(const std::filesystem::path& path);

}  // namespace lumora::files
