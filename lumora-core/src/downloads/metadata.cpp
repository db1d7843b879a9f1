#include "lumora/core/downloads/metadata.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <random>
#include <system_error>
#include <utility>

#include "lumora/api/client/local_records.hpp"
#include "lumora/api/text/text.hpp"

namespace lumora {

namespace {

namespace fs = std::filesystem;

std::error_code last_error() { return {errno, std::generic_category()}; }

// A name of fixed length, so that a long photo name cannot push it past the file system's
// limit, and of its own for each writer, so that two writers never share it.
std::optional<std::error_code> create_temporary(const fs::path& folder, fs::path& path, int& fd) {
  std::random_device entropy;
  std::uniform_int_distribution<std::uint32_t> digits;
  for (int attempt = 0; attempt < 16; ++attempt) {
    path = folder / fmt::format(".metadata-{:08x}{:08x}.tmp", digits(entropy), digits(entropy));
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return std::nullopt;
    if (errno != EEXIST) return last_error();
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
  fs::path temporary;
  int fd = -1;
  if (auto error = create_temporary(target.parent_path(), temporary, fd)) return error;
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
  const std::optional<std::error_code> error =
      co_await net::run_blocking([&sidecar, &text] { return replace_file_with(sidecar, text); });
  if (error) {
    const std::string shown = text::decode_lossy(entry.path.native());
    std::fprintf(stderr, "failed to write %s: %s\n", shown.c_str(), error->message().c_str());
  }
}

}  // namespace lumora
