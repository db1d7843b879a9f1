#pragma once

// The download ledger: the local record of every downloaded photo, kept in "downloads.json"
// in the configuration folder, newest first.

#include <filesystem>

#include "lumora/base/result.hpp"
#include "lumora/core/records/entry.hpp"

namespace lumora {

// Never fails: a missing file gives an empty ledger. A file that exists but cannot be read
// also gives an empty ledger, and is renamed to "<path>.bad" (when that is taken by an earlier
// one, the first free of "<path>.bad.2", "<path>.bad.3", ...) with one line on standard error
// so that the next save does not overwrite its history.
Ledger load_ledger(const std::filesystem::path& path);

// What load_ledger reads, and whether a save may replace the file: not when the file is there
// but could be neither read nor moved aside, as its history would be lost.
struct LedgerFileRead {
  Ledger ledger{};
  bool may_replace = true;
  bool operator==(const LedgerFileRead&) const = default;
};
LedgerFileRead read_ledger_file(const std::filesystem::path& path);

// Creates the parent folder, writes "<stem>.json.tmp" beside `path` and renames it over
// `path`; on failure the old file is untouched and the temporary removed. An entry whose path is
// not valid UTF-8 is left out of the file (one line on standard error) and stays in the caller's
// ledger.
Result<void> save_ledger(const Ledger& ledger, const std::filesystem::path& path);

}  // namespace lumora
