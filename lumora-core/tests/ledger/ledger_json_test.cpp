/*
 * Checks the JSON form of a ledger in both directions: write_ledger_json turns a Ledger into text,
 * and parse_ledger_json turns text back into a Ledger or an error. The shared sample fixes the
 * exact layout, then two tables mark the border between input that is accepted with gaps and input
 * that is refused. The last test follows a path that JSON cannot hold from the entry writer up to
 * the whole-document writer.
 */
#include "lumora/core/ledger/ledger_json.hpp"

#include <gtest/gtest.h>

#include <string>

#include "ledger/sample_ledger.hpp"
#include "lumora/api/json/reader.hpp"

namespace lumora {
namespace {

// Writing and reading are each compared with the fixed sample, not with each other, so a mistake
// made the same way on both sides still fails here.
TEST(LedgerJson, WritesTheFileByteForByteAndReadsItBack) {
  const Ledger ledger = testing::sample_ledger();
  const auto written = write_ledger_json(ledger);
  ASSERT_TRUE(written.has_value()) << written.error().message;
  EXPECT_EQ(*written, testing::sample_ledger_file);

  const auto read = parse_ledger_json(testing::sample_ledger_file);
  ASSERT_TRUE(read.has_value()) << read.error().message;
  EXPECT_EQ(*read, ledger);
}

TEST(LedgerJson, WritesAnEmptyLedgerWithAnEmptyArray) {
  const auto written = write_ledger_json(Ledger{});
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(*written, "{\n  \"entries\": []\n}");
}

// Holds just the members the tables below treat as needed. Leaving out license_id is deliberate,
// because one row set relies on it reading as 0.
constexpr std::string_view minimal_item =
    R"({"id": 5, "extension": "png", "preview_url": "p", "full_url": "f"})";

TEST(LedgerJson, AcceptsTheLenientForms) {
  struct Row {
    const char* name;
    std::string text;
    bool has_source;
    std::size_t entries;
  };
  const std::string item(minimal_item);
  // In the array row the values stand by position: item, source, path, downloaded_at. The source
  // [9, "Site"] stops after two values and still counts as present.
  const Row rows[] = {
      {"only braces", "{}", false, 0},
      {"unknown top-level member", R"({"version": {"x": [1, null]}, "entries": []})", false, 0},
      {"source missing",
       R"({"entries": [{"item": )" + item + R"(, "path": "/p", "downloaded_at": "t"}]})", false, 1},
      {"source null and members in another order",
       R"({"entries": [{"downloaded_at": "t", "source": null, "path": "/p", "item": )" + item +
           "}]}",
       false, 1},
      {"unknown member in an entry",
       R"({"entries": [{"extra": [{}], "item": )" + item +
           R"(, "path": "/p", "downloaded_at": "t"}]})",
       false, 1},
      {"entry and source as arrays", R"({"entries": [[)" + item + R"(, [9, "Site"], "/p", "t"]]})",
       true, 1},
      {"white space after the object", "{\"entries\": []} \t\r\n", false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto read = parse_ledger_json(row.text);
    ASSERT_TRUE(read.has_value()) << read.error().message;
    ASSERT_EQ(read->entries.size(), row.entries);
    // Rows without entries must stop here, since front() on an empty vector is undefined.
    if (row.entries == 0) continue;
    const Entry& entry = read->entries.front();
    EXPECT_EQ(entry.item.id, 5u);
    EXPECT_EQ(entry.item.license_id, 0);  // missing licence reads as none
    EXPECT_EQ(entry.path, "/p");
    EXPECT_EQ(entry.downloaded_at, "t");
    EXPECT_EQ(entry.source.has_value(), row.has_source);
  }
}

// One fault costs the whole document: two good entries around one that lacks full_url still give
// an error, not a ledger of two. A licence may be missing but not null, whereas a source may be
// either.
TEST(LedgerJson, RefusesTheWholeDocumentOnAnyFault) {
  struct Row {
    const char* name;
    std::string text;
  };
  const std::string item(minimal_item);
  const std::string good = R"({"item": )" + item + R"(, "path": "/p", "downloaded_at": "t"})";
  const Row rows[] = {
      {"entries twice", R"({"entries": [], "entries": []})"},
      {"a key twice inside an item",
       R"({"entries": [{"item": {"id": 5, "id": 5, "extension": "png", "preview_url": "p", )"
       R"("full_url": "f"}, "path": "/p", "downloaded_at": "t"}]})"},
      {"trailing text", R"({"entries": []} x)"},
      {"a second value", "{} {}"},
      {"one bad entry among three",
       R"({"entries": [)" + good +
           R"(, {"item": {"id": 6, "extension": "png", "preview_url": "p"}, "path": "/p", )"
           R"("downloaded_at": "t"}, )" +
           good + "]}"},
      {"entry without a path", R"({"entries": [{"item": )" + item + R"(, "downloaded_at": "t"}]})"},
      {"null licence",
       R"({"entries": [{"item": {"id": 5, "extension": "png", "license_id": null, )"
       R"("preview_url": "p", "full_url": "f"}, "path": "/p", "downloaded_at": "t"}]})"},
      {"path given as a number",
       R"({"entries": [{"item": )" + item + R"(, "path": 7, "downloaded_at": "t"}]})"},
      {"entries not an array", R"({"entries": {}})"},
      {"a text at the top", R"("entries")"},
      {"empty", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_FALSE(parse_ledger_json(row.text).has_value());
  }
}

// The bytes ff and fe never occur in UTF-8, so this path has no JSON string form. The writer has
// to report that instead of altering the path.
TEST(LedgerJson, PathWithoutUtf8FormFailsTheEntry) {
  Entry entry = testing::sample_ledger().entries.front();
  entry.path = std::string("/home/ann/\xff\xfe.jpg");
  json::Writer writer;
  const auto written = write_json_ledger_entry(entry, writer);
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().message, json::invalid_path_message);

  // The same message must come through unchanged when the entry sits inside a ledger, which shows
  // that the whole write fails and the entry is not skipped at this level.
  const auto whole = write_ledger_json(Ledger{.entries = {entry}});
  ASSERT_FALSE(whole.has_value());
  EXPECT_EQ(whole.error().message, json::invalid_path_message);
}

}  // namespace
}  // namespace lumora
