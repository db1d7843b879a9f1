#pragma once

// The on-disk image cache: one file per URL directly in the cache folder, named from a hash of
// the exact URL text, holding exactly the body of a 200 reply. Files get their final name only
// by a rename, so a reader never sees a partly written one. Trimmed once per run.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lumora/api/net/runtime.hpp"

namespace lumora::app::http {

using CacheFolder = std::shared_ptr<const std::filesystem::path>;

inline constexpr std::uint64_t cache_upper_limit = 314572800;  // 300 MiB: above this, trim
inline constexpr std::uint64_t cache_lower_limit = 209715200;  // 200 MiB: trim down to this

// folder / "{siphash13:016x}-{byte length:x}" of the URL's bytes; "abc" -> "ef09e0f4895a251d-3".
std::filesystem::path cache_file_path(const std::filesystem::path& folder, std::string_view url);

// The cached body, read on the blocking pool; none when the file is missing, unreadable,
// empty or larger than an image body may be (max_image_body), and when the name holds
// anything but a regular file (a link is not followed, a FIFO is not waited for).
net::Task<std::optional<std::string>> read_cached_bytes(std::filesystem::path folder,
                                                        std::string url);

// Runs prune_image_cache with the two limits on the blocking pool, removing the partial files
// of earlier runs (modified before `run_started_ns`, nanoseconds since the epoch); never fails.
net::Task<void> start_cache_pruning(CacheFolder folder, std::int64_t run_started_ns);

// First deletes the partial files ("*.part") modified before `partial_before_ns`, when given.
// Then, when the regular files directly in the folder add up to more than `upper` bytes,
// deletes them oldest first (then smaller first, then by name) until at most `lower` remain.
// Folders and symbolic links are neither counted nor followed nor deleted, the folder itself
// neither when it is a link; a file that cannot be deleted is skipped. Blocking; reports
// nothing.
void prune_image_cache(const std::filesystem::path& folder, std::uint64_t upper,
                       std::uint64_t lower,
                       std::optional<std::int64_t> partial_before_ns = std::nullopt);

// The process-wide cache folder: null until set. Set once (by new_http_client); a later call
// keeps the first value and returns false. Thread-safe.
CacheFolder image_cache_folder();
bool set_image_cache_folder(CacheFolder folder);

}  // namespace lumora::app::http
