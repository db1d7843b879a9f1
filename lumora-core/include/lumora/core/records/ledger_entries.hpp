#pragma once

// The state's copy of the download ledger, newest first, with an index of its item ids: a
// batch is recorded in front at the cost of the batch, and old entries are only searched
// when the batch holds a photo downloaded before. Recording keeps each photo once; what was
// read from the file keeps its duplicates until their photo is recorded again.

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <unordered_set>
#include <vector>

#include "lumora/core/records/entry.hpp"

namespace lumora {

class LedgerEntries {
 public:
  using value_type = Entry;
  using const_iterator = std::deque<Entry>::const_iterator;

  LedgerEntries() = default;
  // The list as it is, a photo there twice included: a file read keeps its duplicates until
  // the photo is recorded again.
  explicit LedgerEntries(std::vector<Entry> entries);
  explicit LedgerEntries(std::initializer_list<Entry> entries);

  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const Entry& operator[](std::size_t index) const { return entries_[index]; }
  std::vector<Entry> to_vector() const;  // for the file, which keeps a plain list

  // Drops every entry of an item id in `batch`, then puts the batch (newest first, each
  // item id once) first, in its order.
  void record(std::vector<Entry> batch);
  // Puts `older` behind, as it is, less the photos it holds already (recorded since `older`
  // was read); a photo twice in `older` stays twice.
  void add_older(std::vector<Entry> older);
  void clear();

  friend bool operator==(const LedgerEntries& a, const LedgerEntries& b) {
    return a.entries_ == b.entries_;
  }

 private:
  std::deque<Entry> entries_;
  std::unordered_set<std::uint64_t> ids_;  // the item ids of `entries_`
};

}  // namespace lumora
