#pragma once

// The JSON file written beside each recorded photo ("123.jpg.json" beside "123.jpg"): its
// credit, author, source, licence, addresses, tags, colour, id and download time. Written
// only, never read back.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumora/api/client/records.hpp"
#include "lumora/api/json/writer.hpp"
#include "lumora/api/net/runtime.hpp"
#include "lumora/core/ledger/ledger.hpp"
#include "lumora/core/records/item_helpers.hpp"

namespace lumora {

struct DownloadMetadata {
  std::string credit{};  // format_credit_line of entry_credit
  std::optional<Author> author{};
  std::optional<Source> source{};            // the entry's own source
  std::optional<std::string> license{};      // upper-case label; none for id 0 and below
  std::optional<std::string> license_url{};  // "{site}/licenses/{id}" for id 1 and above
  std::string page_url{};                    // item_preferred_url
  std::string image_url{};                   // full_url
  std::vector<std::string> tags{};
  std::optional<std::string> primary_color{};
  std::uint64_t lumora_item_id = 0;
  std::string downloaded_at{};
  bool operator==(const DownloadMetadata&) const = default;
};

// The photo's path with ".json" appended to its file name.
std::filesystem::path metadata_sidecar_path(const std::filesystem::path& photo);

// The one temporary file beside the sidecar that every write of it goes through: hidden, of
// fixed length, the same on each run, so that a write killed half-way leaves at most one.
std::filesystem::path metadata_temporary_path(const std::filesystem::path& sidecar);

// Removes from `folder` the metadata temporaries last changed before `before`: what writes
// killed half-way left. Each photo's has a name of its own and a photo is written once, so no
// later write would take them over. Regular files only: a link there is left, and so is what it
// points to. Blocks; nothing is reported.
void remove_stale_metadata_temporaries(const std::filesystem::path& folder,
                                       std::chrono::system_clock::time_point before);

// build_item_credit of the entry's item with the entry's own source.
ItemCredit entry_credit(const Entry& entry);

// `site_url` is the origin of the service's web site, without a trailing "/".
DownloadMetadata build_download_metadata(const Entry& entry, std::string_view site_url);

// Every member in order, absent values as null, "tags" as [] when empty.
void write_json_download_metadata(const DownloadMetadata& metadata, json::Writer& writer);

// Writes the sidecar of entry.path through metadata_temporary_path (writers of one sidecar
// take turns; a leftover there is replaced, a link there is not followed), flushed and
// renamed over the sidecar. A failure prints "failed to write {photo}: {error}"
// to standard error and nothing else.
net::Task<void> write_download_metadata(Entry entry, std::string site_url);

}  // namespace lumora
