#pragma once

// The search of the Downloads view: narrows the ledger by text, colour and aspect, locally.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumora/api/client/records.hpp"
#include "lumora/core/records/aspect.hpp"
#include "lumora/core/records/entry.hpp"
#include "lumora/core/records/ledger_entries.hpp"

namespace lumora {

// The query split at Unicode white space, each word fully lower-cased.
std::vector<std::string> split_query_words(std::string_view query);

// Every word occurs in the entry's lower-cased search text (id, file name, author, source
// title, tags, colour, licence label); no words always match.
bool ledger_entry_matches(const std::vector<std::string>& words, const Entry& entry);

// Copies of the items that pass the colour (ASCII case folded), aspect and text filters, in
// ledger order.
std::vector<Item> filter_ledger_entries(const LedgerEntries& entries, std::string_view query,
                                        const std::optional<std::string>& color, Aspect aspect);

}  // namespace lumora
