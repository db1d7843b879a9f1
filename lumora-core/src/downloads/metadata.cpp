#include "lumora/core/downloads/metadata.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <system_error>
#include <utility>

#include "downloads/target_lock.hpp"
#include "lumora/api/client/local_records.hpp"
#include "lumora/api/text/text.hpp"

namespace lumora {

namespace fs = std::filesystem;

// A name of fixed length, so that a long photo name cannot push it past the file system's
// limit, and the same for every write of one sidecar, so that a write killed half-way leaves
// at most one leftover per photo, which the next write of it replaces.
fs::path metadata_temporary_path(const fs::path& target) {
  std::uint64_t hash = 0xcbf29ce484222325;  // FNV-1a over the file name's bytes
  const std::string name = target.filename().native();
  for (const char c : name) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3;
  }
  return target.parent_path() / fmt::format(".metadata-{:016x}.tmp", hash);
}

namespace {

using downloads::last_error;

// Writers of one sidecar are serialised by the caller, so whatever sits at the name is a
// leftover: it is removed (without following a link) and the name created afresh.
std::optional<std::error_code> create_temporary(const fs::path& path, int& fd) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return std::nullopt;
    if (errno != EEXIST) return last_error();
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return last_error();
  }
  return std::make_error_code(std::errc::file_exists);
}

std::optional<std::error_code> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return last_error();
    if (written == 0) return std::make_error_code(std::errc::io_error);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return std::nullopt;
}

// The whole text to a temporary file beside `target`, flushed, then renamed over it.
std::optional<std::error_code> replace_file_with(const fs::path& target, std::string_view bytes) {
  const fs::path temporary = metadata_temporary_path(target);
  int fd = -1;
  if (auto error = create_temporary(temporary, fd)) return error;
  std::optional<std::error_code> error = write_all(fd, bytes);
  if (!error && ::fsync(fd) != 0) error = last_error();
  if (::close(fd) != 0 && !error) error = last_error();
  if (!error && ::rename(temporary.c_str(), target.c_str()) != 0) error = last_error();
  if (error) ::unlink(temporary.c_str());
  return error;
}

}  // namespace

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
  if (item.license_id >= 1) {
    metadata.license_url = fmt::format("{}/licenses/{}", site_url, item.license_id);
  }
  return metadata;
}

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

net::Task<void> write_download_metadata(Entry entry, std::string site_url) {
  json::Writer writer;
  write_json_download_metadata(build_download_metadata(entry, site_url), writer);
  const std::string text = writer.take();
  const fs::path sidecar = metadata_sidecar_path(entry.path);
  // Two writes of one sidecar share its temporary name, so they take turns.
  auto canonical_key = [&sidecar] {
    std::error_code ignored;
    const fs::path canonical = fs::weakly_canonical(sidecar, ignored);
    return "metadata:" + (canonical.empty() ? sidecar : canonical).native();
  };
  std::string key = co_await net::run_blocking(std::move(canonical_key));
  downloads::TargetLock lock = co_await downloads::lock_target(std::move(key));
  const std::optional<std::error_code> error =
      co_await net::run_blocking([&sidecar, &text] { return replace_file_with(sidecar, text); });
  if (error) {
    const std::string shown = text::decode_lossy(entry.path.native());
    std::fprintf(stderr, "failed to write %s: %s\n", shown.c_str(), error->message().c_str());
  }
}

}  // namespace lumora
