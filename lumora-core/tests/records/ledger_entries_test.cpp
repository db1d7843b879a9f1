#include "lumora/core/records/ledger_entries.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace lumora {
namespace {

Entry entry(std::uint64_t id, const char* at) {
  Entry e;
  e.item.id = id;
  e.downloaded_at = at;
  return e;
}

TEST(LedgerEntries, ARecordedBatchGoesFirstInItsOrderAndDropsEveryOlderEntryOfItsPhotos) {
  struct Row {
    const char* name;
    std::vector<Entry> before;
    std::vector<Entry> batch;
    std::vector<Entry> after;
  };
  const Row rows[] = {
      {"a photo downloaded before",
       {entry(5, "a"), entry(7, "b"), entry(3, "c")},
       {entry(7, "new")},
       {entry(7, "new"), entry(5, "a"), entry(3, "c")}},
      {"a new photo", {entry(5, "b")}, {entry(9, "new")}, {entry(9, "new"), entry(5, "b")}},
      {"into an empty list", {}, {entry(1, "new")}, {entry(1, "new")}},
      {"a batch of new photos",
       {entry(5, "a")},
       {entry(2, "x"), entry(8, "y"), entry(4, "z")},
       {entry(2, "x"), entry(8, "y"), entry(4, "z"), entry(5, "a")}},
      {"a batch, the last of it and the oldest downloaded before",
       {entry(5, "a"), entry(3, "b"), entry(1, "c")},
       {entry(9, "x"), entry(1, "y")},
       {entry(9, "x"), entry(1, "y"), entry(5, "a"), entry(3, "b")}},
      {"an empty batch", {entry(5, "a")}, {}, {entry(5, "a")}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    LedgerEntries entries = row.before;
    entries.record(row.batch);
    EXPECT_EQ(entries.to_vector(), row.after);
    // The index follows: recording the same photos again leaves one entry of each.
    entries.record(row.batch);
    EXPECT_EQ(entries.to_vector(), row.after);
  }
}

TEST(LedgerEntries, OlderEntriesGoBehindEachPhotoOnceAtItsFirstPlace) {
  LedgerEntries entries = {entry(4, "new"), entry(2, "new")};
  entries.add_older({entry(1, "a"), entry(4, "b"), entry(3, "c"), entry(1, "d")});
  EXPECT_EQ(entries.to_vector(),
            (std::vector<Entry>{entry(4, "new"), entry(2, "new"), entry(1, "a"), entry(3, "c")}));
  // A list read from the file keeps each photo once too.
  EXPECT_EQ(LedgerEntries({entry(6, "a"), entry(6, "b")}).to_vector(),
            std::vector<Entry>{entry(6, "a")});
}

}  // namespace
}  // namespace lumora
