/*
 * Keeps downloaded entries newest first, next to a set of their ids that makes duplicate checks
 * cheap. New batches go to the front and older entries to the back, and both paths must update the
 * list and the set together.
 */
#include "lumora/core/records/ledger_entries.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

namespace lumora {

LedgerEntries::LedgerEntries(std::vector<Entry> entries) { add_older(std::move(entries)); }

LedgerEntries::LedgerEntries(std::initializer_list<Entry> entries)
    : LedgerEntries(std::vector<Entry>(entries)) {}

std::vector<Entry> LedgerEntries::to_vector() const {
  return std::vector<Entry>(entries_.begin(), entries_.end());
}

void LedgerEntries::record(std::vector<Entry> batch) {
  std::unordered_set<std::uint64_t> again;
  for (const Entry& entry : batch) {
    if (!ids_.insert(entry.item.id).second) again.insert(entry.item.id);
  }
  // Only a photo downloaded before costs a pass over the old entries.
  if (!again.empty()) {
    // Old copies must go before the batch is inserted, or the new entries with the same ids would
    // be erased too.
    std::erase_if(entries_, [&](const Entry& old) { return again.contains(old.item.id); });
  }
  entries_.insert(entries_.begin(), std::make_move_iterator(batch.begin()),
                  std::make_move_iterator(batch.end()));
}

void LedgerEntries::add_older(std::vector<Entry> older) {
  // Ids first added by this call. They let repeated ids within the older entries through, while
  // ids already held keep their existing entry.
  std::unordered_set<std::uint64_t> from_older;
  for (Entry& entry : older) {
    const std::uint64_t id = entry.item.id;
    if (ids_.contains(id) && !from_older.contains(id)) continue;  // recorded since
    from_older.insert(id);
    ids_.insert(id);
    entries_.push_back(std::move(entry));
  }
}

void LedgerEntries::clear() {
  entries_.clear();
  ids_.clear();
}

}  // namespace lumora
