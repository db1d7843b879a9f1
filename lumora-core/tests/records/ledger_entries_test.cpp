/*
 * Checks the list of downloads, newest first, and the index of photo ids that it keeps in step.
 * Entries enter in three ways: a starting list taken as it is, record(), which puts a batch in
 * front, and add_older(), which appends behind. Several tests record again after the first result,
 * since a stale index would show up only in a later call.
 */
#include "lumora/core/records/ledger_entries.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <vector>

namespace lumora {
namespace {

// The text in at is a label, not a real time: it tells two entries of the same photo apart in the
// expected lists.
Entry entry(std::uint64_t id, const char* at) {
  Entry e;
  e.item.id = id;
  e.downloaded_at = at;
  return e;
}

// A plain list never turns into the ledger's copy unasked, so a test's expected list is
// compared as it is written, duplicates included.
static_assert(!std::is_convertible_v<std::vector<Entry>, LedgerEntries>);
static_assert(!std::is_convertible_v<std::initializer_list<Entry>, LedgerEntries>);

TEST(LedgerEntries, ARecordedBatchGoesFirstInItsOrderAndDropsEveryOlderEntryOfItsPhotos) {
  struct Row {
    const char* name;
    std::vector<Entry> before;
    std::vector<Entry> batch;
    std::vector<Entry> after;
  };
  // In the row with batch 9, 1 the old entry of photo 1 is the last in the list, which covers
  // removal at the far end while the rest keep their order.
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
    // Built anew for each row, so no entries or index carry over from the row before.
    LedgerEntries entries(row.before);
    entries.record(row.batch);
    EXPECT_EQ(entries.to_vector(), row.after);
    // The index follows: recording the same photos again leaves one entry of each.
    entries.record(row.batch);
    EXPECT_EQ(entries.to_vector(), row.after);
  }
}

TEST(LedgerEntries, AListFromTheFileKeepsItsDuplicatesUntilThePhotoIsRecordedAgain) {
  const std::vector<Entry> file = {entry(7, "a"), entry(5, "b"), entry(7, "c"), entry(3, "d")};
  LedgerEntries entries(file);
  EXPECT_EQ(entries.to_vector(), file);
  // Both old entries of photo 7 go, at the front and in the middle, so the index has to know about
  // duplicates that came with the starting list.
  entries.record({entry(7, "new")});
  EXPECT_EQ(entries.to_vector(),
            (std::vector<Entry>{entry(7, "new"), entry(5, "b"), entry(3, "d")}));
}

TEST(LedgerEntries, OlderEntriesGoBehindAsTheyAreLessThePhotosRecordedSince) {
  LedgerEntries entries{entry(4, "new"), entry(2, "new")};
  // Older entries are checked against the photos held before the call: 4 is already there, so its
  // "b" entry is dropped. Photo 1 was not, so "a" and "d" both stay; checking against a set that
  // grows during the call would lose "d".
  entries.add_older({entry(1, "a"), entry(4, "b"), entry(3, "c"), entry(1, "d")});
  EXPECT_EQ(entries.to_vector(), (std::vector<Entry>{entry(4, "new"), entry(2, "new"),
                                                     entry(1, "a"), entry(3, "c"), entry(1, "d")}));
  // The index holds the duplicate's photo: recording it drops both of its older entries.
  entries.record({entry(1, "newer")});
  EXPECT_EQ(entries.to_vector(), (std::vector<Entry>{entry(1, "newer"), entry(4, "new"),
                                                     entry(2, "new"), entry(3, "c")}));
}

}  // namespace
}  // namespace lumora
