/*
 * Checks the search over the download ledger, which combines query words, a colour and an aspect
 * class and returns the items that pass all of them in ledger order. A compact Photo row is turned
 * into a full Entry by entry_of, and ledger_entries() gives the seven entries that the filter
 * tests share. The expected ids depend on that fixture, so adding or changing an entry there may
 * alter many rows.
 */
#include "lumora/core/records/ledger_search.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumora {
namespace {

using std::nullopt;
using Ids = std::vector<std::uint64_t>;

// The defaults let a designated initializer name just the fields that matter to a row; the
// designators have to follow the order of declaration.
struct Photo {
  std::uint64_t id = 0;
  std::string extension = "jpg";
  std::optional<std::string> author = nullopt;
  std::optional<std::string> source = nullopt;
  std::optional<std::string> description = nullopt;
  std::optional<std::string> color = nullopt;
  std::int64_t license = 0;
  std::optional<double> ratio = nullopt;
  std::optional<std::uint32_t> width = nullopt;
  std::optional<std::uint32_t> height = nullopt;
};

// The author and source of the entry are created only when the row gives them, so a photo without
// them tests the absent record and not one with empty text.
Entry entry_of(const Photo& photo) {
  Entry entry;
  entry.item.id = photo.id;
  entry.item.extension = photo.extension;
  entry.item.license_id = photo.license;
  entry.item.preview_ratio = photo.ratio;
  entry.item.preview_width = photo.width;
  entry.item.preview_height = photo.height;
  entry.item.description = photo.description;
  entry.item.primary_color = photo.color;
  if (photo.author) {
    entry.item.author.emplace();
    entry.item.author->name = photo.author;
  }
  if (photo.source) {
    entry.source.emplace();
    entry.source->id = 1;
    entry.source->title = *photo.source;
  }
  return entry;
}

// Newest first, as the ledger keeps them.
std::vector<Entry> ledger_entries() {
  // Photo 42's colour "Red " ends in a space, so the colour filter must not match it. The ratios
  // 0.95 and 1.05 lie on the limits of square, and 0.9499999 and 1.0500001 just outside. Photo 8
  // has neither ratio nor dimensions, so no aspect class but All accepts it.
  const Photo photos[] = {
      {.id = 3120,
       .author = "John Smith",
       .source = "Site One",
       .description = "Sky, sea",
       .color = "red",
       .license = 2,
       .ratio = 1.0},
      {.id = 42,
       .extension = "png",
       .description = "ΟΔΟΣ tree",
       .color = "Red ",
       .width = 300,
       .height = 200},
      {.id = 7,
       .extension = "jpeg",
       .author = "Ann",
       .source = "Other",
       .description = "sky 1200px",
       .color = "RED",
       .license = -1,
       .ratio = 0.95},
      {.id = 8, .extension = "webp", .description = "forest", .color = "Bleu-é", .license = 1},
      {.id = 9, .license = 3, .ratio = 1.05},
      {.id = 10, .ratio = 0.9499999},
      {.id = 11, .ratio = 1.0500001, .width = 0, .height = 10},
  };
  std::vector<Entry> entries;
  for (const Photo& photo : photos) entries.push_back(entry_of(photo));
  return entries;
}

TEST(FilterLedgerEntries, KeepsTheEntriesThatPassEveryFilterNewestFirst) {
  struct Row {
    const char* name;
    std::string query;
    std::optional<std::string> color;
    Aspect aspect;
    Ids expected;
  };
  const Ids everything = {3120, 42, 7, 8, 9, 10, 11};
  // A query word matches inside a longer text: "12" is found in the id 3120 and in the tag
  // "1200px". Words may match in different fields, but each must match somewhere: "sky sea" drops
  // photo 7, which has "sky" alone. "jpg" misses photo 7 too, as its extension is "jpeg". Photo 42
  // counts as landscape through 300 / 200 = 1.5, and photo 11 through its ratio, its width of 0
  // being unused.
  const Row rows[] = {
      {"no query", "", nullopt, Aspect::All, everything},
      {"blank query", " \t\u3000", nullopt, Aspect::All, everything},
      {"licence label in two words", "Public  domain", nullopt, Aspect::All, {3120}},
      {"custom licence; none for 0 and below", "license", nullopt, Aspect::All, {9}},
      {"file name", "jpg", nullopt, Aspect::All, {3120, 9, 10, 11}},
      {"id and tag", "12", nullopt, Aspect::All, {3120, 7}},
      {"author words in any order", "smith john", nullopt, Aspect::All, {3120}},
      {"every word must match", "sky sea", nullopt, Aspect::All, {3120}},
      {"ideographic space separates words", "sky\u3000sea", nullopt, Aspect::All, {3120}},
      {"source title", "one", nullopt, Aspect::All, {3120}},
      {"final sigma, upper case", "ΟΔΟΣ", nullopt, Aspect::All, {42}},
      {"final sigma, lower case", "οδος tree", nullopt, Aspect::All, {42}},
      {"no entry matches", "nothing", nullopt, Aspect::All, {}},
      {"colour folds ASCII case only", "", "RED", Aspect::All, {3120, 7}},
      {"non-ASCII letters must match exactly", "", "BLEU-é", Aspect::All, {8}},
      {"non-ASCII case differs", "", "bleu-É", Aspect::All, {}},
      {"square includes both bounds", "", nullopt, Aspect::Square, {3120, 7, 9}},
      {"portrait just below 0.95", "", nullopt, Aspect::Portrait, {10}},
      {"landscape from dimensions and just above 1.05", "", nullopt, Aspect::Landscape, {42, 11}},
      {"all three filters", "sky", "red", Aspect::Square, {3120, 7}},
  };
  const std::vector<Entry> entries = ledger_entries();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Ids ids;
    // The temporary LedgerEntries may be gone before the loop body runs, so the result has to own
    // its items; references into the ledger would dangle here.
    for (const Item& item :
         filter_ledger_entries(LedgerEntries(entries), row.query, row.color, row.aspect)) {
      ids.push_back(item.id);
    }
    EXPECT_EQ(ids, row.expected);
  }
}

TEST(FilterLedgerEntries, ReturnsWholeCopiesOfTheItems) {
  const std::vector<Entry> entries = ledger_entries();
  const std::vector<Item> items =
      filter_ledger_entries(LedgerEntries(entries), "forest", nullopt, Aspect::All);
  // Stops the test on a wrong count, because front() on an empty vector is undefined.
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items.front(), entries[3].item);
  EXPECT_TRUE(filter_ledger_entries({}, "", nullopt, Aspect::All).empty());
}

TEST(SplitQueryWords, SplitsAtUnicodeWhiteSpaceAndLowerCases) {
  struct Row {
    const char* query;
    std::vector<std::string> expected;
  };
  // The second row splits at U+3000, U+00A0 and U+2028. Lower-casing looks at a letter's place in
  // the word, so the last sigma of "ΣΟΦΟΣ" becomes "ς" and the first "σ"; converting letter by
  // letter would miss this and break searches for Greek words.
  const Row rows[] = {
      {"Public  domain", {"public", "domain"}},
      {" \u3000ΣΟΦΟΣ\u00a0X\u2028straSSe ", {"σοφος", "x", "strasse"}},
      {"a\u200bb", {"a\u200bb"}},  // a zero-width space is not white space
      {"", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.query);
    EXPECT_EQ(split_query_words(row.query), row.expected);
  }
}

}  // namespace
}  // namespace lumora
