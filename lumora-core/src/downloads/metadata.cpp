/*
 * Describes a downloaded photo as JSON in a sidecar next to it, and clears away temporaries that
 * unfinished writes left behind. An Entry becomes a DownloadMetadata, then JSON text, which
 * replaces the sidecar through a temporary file while a lock on the sidecar's resolved path is
 * held. The cleanup finds leftovers by name alone plus a cutoff time, so the function that makes
 * temporary names and the test that recognises them must change together.
 */
#include "lumora/core/downloads/metadata.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "downloads/target_lock.hpp"
#include "files/file_io.hpp"
#include "lumora/api/client/local_records.hpp"
#include "lumora/api/text/text.hpp"
#include "lumora/core/files/leftovers.hpp"

namespace lumora {

namespace fs = std::filesystem;

// A name of fixed length, so that a long photo name cannot push it past the file system's
// limit, and the same for every write of one sidecar, so that a write killed half-way leaves
// at most one leftover per photo, which the next write of it replaces.
fs::path metadata_temporary_path(const fs::path& target) {
  std::uint64_t hash = 0xcbf29ce484222325;  // FNV-1a over the file name's bytes
  const std::string name = target.filename().native();
  for (const char c : name) {
    // Without the cast, a byte above 0x7F could be sign-extended where char is signed and flip the
    // upper bits of the hash. The product wraps modulo 2^64, which FNV-1a relies on.
    hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3;
  }
  // Padding keeps the width constant: a hash of 0x1f gives 14 zeros and then "1f".
  return target.parent_path() / fmt::format(".metadata-{:016x}.tmp", hash);
}

namespace {

// The names metadata_temporary_path gives.
bool is_metadata_temporary_name(std::string_view name) {
  constexpr std::string_view prefix = ".metadata-";
  constexpr std::string_view suffix = ".tmp";
  constexpr std::size_t hash_length = 16;
  // The length must be exactly 10 + 16 + 4 = 30 bytes. Testing it first also keeps the substr
  // below in range, with precisely the hash between prefix and suffix.
  if (name.size() != prefix.size() + hash_length + suffix.size() || !name.starts_with(prefix) ||
      !name.ends_with(suffix)) {
    return false;
  }
  const std::string_view hash = name.substr(prefix.size(), hash_length);
  return std::all_of(hash.begin(), hash.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

// The download folder may be a link to another place: it is followed, the entries are not.
void remove_stale_metadata_temporaries(const fs::path& folder,
                                       std::chrono::system_clock::time_point before) {
  const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Cleanup is best effort: a folder that is missing or cannot be opened is left alone without a
  // report.
  if (folder_fd < 0) return;
  std::vector<files::FolderFile> found = files::list_regular_files(folder_fd);
  const auto before_ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(before.time_since_epoch()).count();
  // A write in progress uses the same name as a leftover, so the name cannot tell them apart; the
  // cutoff goes along for that.
  files::remove_leftovers(folder_fd, found, is_metadata_temporary_name, before_ns);
  ::close(folder_fd);
}

// Appends to the whole name instead of replacing the extension: "a.jpg" gives "a.jpg.json", so
// "a.jpg" and "a.png" in one folder keep separate sidecars.
fs::path metadata_sidecar_path(const fs::path& photo) {
  fs::path sidecar = photo;
  sidecar += ".json";
  return sidecar;
}

ItemCredit entry_credit(const Entry& entry) { return build_item_credit(entry.item, entry.source); }

DownloadMetadata build_download_metadata(const Entry& entry, std::string_view site_url) {
  const Item& item = entry.item;
  DownloadMetadata metadata{
      .credit = format_credit_line(entry_credit(entry)),
      .author = item.author,
      .source = entry.source,
      .license = license_label(item.license_id),
      .license_url = std::nullopt,
      .page_url = item_preferred_url(item),
      .image_url = item.full_url,
      .tags = item_tags(item),
      .primary_color = item.primary_color,
      .lumora_item_id = item.id,
      .downloaded_at = entry.downloaded_at,
  };
  // An id below 1 leaves license_url empty. Otherwise id 3 gives site_url followed by
  // "/licenses/3", so site_url is expected without a trailing slash.
  if (item.license_id >= 1) {
    metadata.license_url = fmt::format("{}/licenses/{}", site_url, item.license_id);
  }
  return metadata;
}

// Fields appear in the order of these calls. The tags array is written even when there are no
// tags.
void write_json_download_metadata(const DownloadMetadata& metadata, json::Writer& writer) {
  writer.begin_object();
  write_json_field_string(writer, "credit", metadata.credit);
  write_json_field_opt_author(writer, "author", metadata.author);
  write_json_field_opt_source(writer, "source", metadata.source);
  write_json_field_opt_string(writer, "license", metadata.license);
  write_json_field_opt_string(writer, "license_url", metadata.license_url);
  write_json_field_string(writer, "page_url", metadata.page_url);
  write_json_field_string(writer, "image_url", metadata.image_url);
  writer.key("tags");
  writer.begin_array();
  for (const std::string& tag : metadata.tags) writer.string(tag);
  writer.end_array();
  write_json_field_opt_string(writer, "primary_color", metadata.primary_color);
  write_json_field_u64(writer, "lumora_item_id", metadata.lumora_item_id);
  write_json_field_string(writer, "downloaded_at", metadata.downloaded_at);
  writer.end_object();
}

// Parameters are taken by value so that they live in the coroutine's frame across its suspensions.
// The lambdas below may capture locals by reference for the same reason: each is awaited before
// the frame goes away.
net::Task<void> write_download_metadata(Entry entry, std::string site_url) {
  json::Writer writer;
  write_json_download_metadata(build_download_metadata(entry, site_url), writer);
  const std::string text = writer.take();
  const fs::path sidecar = metadata_sidecar_path(entry.path);
  // Two writes of one sidecar share its temporary name, so they take turns.
  auto canonical_key = [&sidecar] {
    std::error_code ignored;
    // Resolves links and dots in the part of the path that exists, so two spellings of one folder
    // give one key. On an error the result is empty and the path as given serves instead.
    const fs::path canonical = fs::weakly_canonical(sidecar, ignored);
    return "metadata:" + (canonical.empty() ? sidecar : canonical).native();
  };
  // Resolving the path touches the disk, hence the blocking runner.
  std::string key = co_await net::run_blocking(std::move(canonical_key));
  // Held until the coroutine ends, so the next writer of this sidecar starts only after the
  // replacement has finished or failed.
  downloads::TargetLock lock = co_await downloads::lock_target(std::move(key));
  const Result<void, files::WriteError> written = co_await net::run_blocking([&sidecar, &text] {
    return files::replace_whole_file(
        {.target = sidecar, .temporary = metadata_temporary_path(sidecar)}, text);
  });
  // The task has no result, so a failure reaches only stderr and the caller carries on. The path
  // is decoded lossily because a file name can hold bytes that are not valid text.
  if (!written) {
    const std::string shown = text::decode_lossy(entry.path.native());
    std::fprintf(stderr, "failed to write %s: %s\n", shown.c_str(),
                 written.error().reason.message().c_str());
  }
}

}  // namespace lumora
