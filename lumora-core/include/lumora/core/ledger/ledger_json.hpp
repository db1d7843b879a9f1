#pragma once

// The JSON form of the download ledger: {"entries": [entry, ...]}, each entry an object
// "item", "source", "path", "downloaded_at". Read strictly, as every local record.

#include <string>
#include <string_view>
#include <vector>

#include "lumora/api/json/value.hpp"
#include "lumora/api/json/writer.hpp"
#include "lumora/base/result.hpp"
#include "lumora/core/ledger/ledger.hpp"

namespace lumora {

// Fails with json::invalid_path_message when the path is not valid UTF-8; the writer's
// text is then incomplete and must be dropped.
Result<void> write_json_ledger_entry(const Entry& entry, json::Writer& writer);
Result<void> write_json_field_entries(json::Writer& writer, std::string_view key,
                                      const std::vector<Entry>& entries);
// The whole file's text, no final line feed.
Result<std::string> write_ledger_json(const Ledger& ledger);

// "item", "path" and "downloaded_at" required; "source" may be missing or null. Object or
// array form.
Result<Entry> read_json_ledger_entry(const json::Value& value);
// An array; the first failing element fails the whole list.
Result<std::vector<Entry>> read_json_entries(const json::Value& value);
// A missing "entries" gives an empty ledger; other keys are skipped.
Result<Ledger> read_json_ledger(const json::Value& value);
// One ledger value, then only white space.
Result<Ledger> parse_ledger_json(std::string_view bytes);

}  // namespace lumora
