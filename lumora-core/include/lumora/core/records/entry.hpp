#pragma once

// The records of the download ledger: one downloaded photo and the list of them, newest
// first. Pure: the file I/O lives in the ledger area.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "lumora/api/client/records.hpp"

namespace lumora {

struct Entry {
  Item item{};
  std::optional<Source> source{};  // the known source of the item when it was downloaded
  std::filesystem::path path{};    // absolute path of the downloaded file
  std::string downloaded_at{};     // UTC, "YYYY-MM-DDTHH:MM:SSZ"; never parsed back
  bool operator==(const Entry&) const = default;
};

struct Ledger {
  std::vector<Entry> entries{};  // newest first, no length limit
  bool operator==(const Ledger&) const = default;
};

// An entry stamped with `now`; a clock before 1970 stamps 1970-01-01T00:00:00Z.
Entry new_ledger_entry(Item item, std::optional<Source> source, std::filesystem::path path,
                       std::chrono::system_clock::time_point now);

// Seconds since 1970-01-01T00:00:00Z as "YYYY-MM-DDTHH:MM:SSZ"; the year has at least four
// digits and is never cut ("10000-01-01T00:00:00Z").
std::string format_utc_timestamp(std::uint64_t seconds);

}  // namespace lumora
