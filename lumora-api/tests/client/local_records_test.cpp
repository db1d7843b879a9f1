/*
 * Checks the JSON text that items and sources are written to, how that text is read back, and that
 * a cloned item is independent of its source. written() and read_back() are the two halves of a
 * round trip: the first turns an Item into text through a json::Writer, the second parses text
 * strictly and passes the document to the item reader. Writer tests compare exact text, so member
 * order, indentation and line breaks are all part of what they fix. Reader tests work from tables
 * and compare either the record or just whether reading succeeds.
 */
#include "lumora/api/client/local_records.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "lumora/api/json/reader.hpp"
#include "lumora/api/json/writer.hpp"
#include "record_printers.hpp"

namespace lumora {
namespace {

std::string written(const Item& item) {
  json::Writer writer;
  write_json_item(item, writer);
  return writer.take();
}

// Malformed JSON and a well-formed document that is no item both come back as a failed Result, so
// a caller sees one kind of failure for either step.
Result<Item> read_back(std::string_view text) {
  auto document = json::parse_strict(text);
  if (!document) return fail(document.error());
  return read_json_item(*document);
}

// Uses values at the edges: the largest unsigned 64-bit id, the largest unsigned 32-bit width and
// a negative license_id. The description mixes a tab, a line break, a control byte, a two-byte
// UTF-8 character, a slash, quotes and a backslash. When editing it, keep a character that is no
// hex digit after \x01 and \xA9, since C++ would take a hex digit there as part of the escape.
Item full_item() {
  return Item{.id = 18446744073709551615ULL,
              .extension = "jpg",
              .license_id = -3,
              .preview_url = "https://cdn.example/p.jpg",
              .preview_width = 4294967295U,
              .preview_height = 480,
              .preview_ratio = 1.5,
              .full_url = "https://cdn.example/f.jpg",
              .source_id = 9,
              .description = "tab\tline\nctl\x01 \xC3\xA9/\"q\"\\",
              .link = "https://example.com/photo",
              .primary_color = "red",
              .author = Author{.id = 3,
                               .name = "Ann",
                               .photo_url = std::nullopt,
                               .page_url = "https://example.com/ann"}};
}

// Absent optional members are written as null, not left out, and an unset license_id is written as
// the number 0.
TEST(LocalItemWriter, WritesEveryMemberInOrder) {
  EXPECT_EQ(written(Item{.id = 7, .extension = "jpg", .preview_url = "p", .full_url = "f"}),
            "{\n"
            "  \"id\": 7,\n"
            "  \"extension\": \"jpg\",\n"
            "  \"license_id\": 0,\n"
            "  \"preview_url\": \"p\",\n"
            "  \"preview_width\": null,\n"
            "  \"preview_height\": null,\n"
            "  \"preview_ratio\": null,\n"
            "  \"full_url\": \"f\",\n"
            "  \"source_id\": null,\n"
            "  \"description\": null,\n"
            "  \"link\": null,\n"
            "  \"primary_color\": null,\n"
            "  \"author\": null\n"
            "}");

  EXPECT_EQ(written(full_item()),
            "{\n"
            "  \"id\": 18446744073709551615,\n"
            "  \"extension\": \"jpg\",\n"
            "  \"license_id\": -3,\n"
            "  \"preview_url\": \"https://cdn.example/p.jpg\",\n"
            "  \"preview_width\": 4294967295,\n"
            "  \"preview_height\": 480,\n"
            "  \"preview_ratio\": 1.5,\n"
            "  \"full_url\": \"https://cdn.example/f.jpg\",\n"
            "  \"source_id\": 9,\n"
            "  \"description\": \"tab\\tline\\nctl\\u0001 \xC3\xA9/\\\"q\\\"\\\\\",\n"
            "  \"link\": \"https://example.com/photo\",\n"
            "  \"primary_color\": \"red\",\n"
            "  \"author\": {\n"
            "    \"id\": 3,\n"
            "    \"name\": \"Ann\",\n"
            "    \"photo_url\": null,\n"
            "    \"page_url\": \"https://example.com/ann\"\n"
            "  }\n"
            "}");
}

TEST(LocalItemWriter, WritesRatiosInTheFloatForm) {
  struct Row {
    double ratio;
    const char* text;  // the "preview_ratio" value as written
  };
  // A whole number keeps a fraction, so 2 gives 2.0, and negative zero keeps its sign. The rows
  // 0.00001 and 0.000001 stand on either side of the change to exponent form. JSON has no notation
  // for not-a-number or infinity, so both become null.
  const Row rows[] = {
      {1.5, "1.5"},
      {2, "2.0"},
      {0.00001, "0.00001"},
      {0.000001, "1e-6"},
      {1e16, "1e+16"},
      {12345678.25, "12345678.25"},
      {-0.0, "-0.0"},
      {std::nan(""), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const std::string text = written(Item{.id = 1,
                                          .extension = "e",
                                          .preview_url = "p",
                                          .preview_ratio = row.ratio,
                                          .full_url = "f"});
    // The searched text runs from the member name to the comma and line break, so the whole value
    // has to match: a written 1.55 would not pass for 1.5.
    EXPECT_NE(text.find(std::string("\"preview_ratio\": ") + row.text + ",\n"), std::string::npos)
        << text;
  }
}

TEST(LocalItemReader, ReadsBackWhatWasWritten) {
  struct Row {
    const char* name;
    Item item;
    Item expected;
  };
  const Item bare{.id = 7, .extension = "jpg", .preview_url = "p", .full_url = "f"};
  Item empty_author = bare;
  // An author that is present but has no members set must stay distinct from an absent author
  // after the round trip.
  empty_author.author = Author{};
  Item not_finite = bare;
  // The writer turns not-a-number into null, which reads back as absent, so the expected record is
  // the bare item. The input itself could not be the expected value, because not-a-number is
  // unequal even to itself.
  not_finite.preview_ratio = std::numeric_limits<double>::quiet_NaN();
  const Row rows[] = {
      {"no optional values", bare, bare},
      {"every value", full_item(), full_item()},
      {"author with no members stays an author", empty_author, empty_author},
      {"not-a-number ratio reads back as absent", not_finite, bare},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto item = read_back(written(row.item));
    ASSERT_TRUE(item.has_value()) << item.error().message;
    EXPECT_EQ(*item, row.expected);
  }
  // A written empty author is an object of four nulls.
  EXPECT_NE(written(empty_author)
                .find("\"author\": {\n    \"id\": null,\n    \"name\": null,\n"
                      "    \"photo_url\": null,\n    \"page_url\": null\n  }"),
            std::string::npos);
}

TEST(LocalItemReader, IsAsStrictAsAReply) {
  struct Row {
    const char* name;
    const char* text;
    bool reads;
  };
  // license_id may be missing but may not be null. The array form goes by position, and full_url
  // is the eighth and last required member, so eight elements read and seven fail.
  const Row rows[] = {
      {"no license_id", R"({"id": 7, "extension": "e", "preview_url": "p", "full_url": "f"})",
       true},
      {"license_id null",
       R"({"id": 7, "extension": "e", "license_id": null, "preview_url": "p", "full_url": "f"})",
       false},
      {"id 5.0", R"({"id": 5.0, "extension": "e", "preview_url": "p", "full_url": "f"})", false},
      {"unknown member skipped",
       R"({"id": 7, "tags": ["a", {"b": 1}], "extension": "e", "preview_url": "p", "full_url": "f"})",
       true},
      {"id twice", R"({"id": 7, "id": 7, "extension": "e", "preview_url": "p", "full_url": "f"})",
       false},
      {"array of 8", R"([7, "jpg", 0, "p", null, null, null, "f"])", true},
      {"array of 7", R"([7, "jpg", 0, "p", null, null, null])", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(read_back(row.text).has_value(), row.reads);
  }
}

TEST(LocalSourceAndAuthor, WriteAndReadOptionalRecords) {
  json::Writer writer;
  write_json_source(Source{.id = 2, .title = "Site"}, writer);
  EXPECT_EQ(writer.text(), "{\n  \"id\": 2,\n  \"title\": \"Site\",\n  \"url\": null\n}");

  struct Row {
    const char* text;
    bool reads;
    std::optional<Source> expected;
  };
  // Success and value are separate columns because "null" reads successfully as no source, while
  // an object without a title fails. "nul" is not JSON at all and fails in the parser.
  const Row rows[] = {
      {"null", true, std::nullopt},
      {R"({"id": 2, "title": "Site", "url": "u"})", true,
       Source{.id = 2, .title = "Site", .url = "u"}},
      {R"([2, "Site"])", true, Source{.id = 2, .title = "Site"}},
      {R"({"id": 2})", false, std::nullopt},
      {R"("Site")", false, std::nullopt},
      {"nul", false, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    auto document = json::parse_strict(row.text);
    // A parse error is wrapped in the reader's own Result type, so both branches have one type and
    // either failure counts as not reading.
    const auto source = document ? read_json_opt_source(*document)
                                 : Result<std::optional<Source>>(fail(document.error()));
    ASSERT_EQ(source.has_value(), row.reads);
    if (source) {
      EXPECT_EQ(*source, row.expected);
    }
  }

  // An empty object gives a present author with four absent members; only null would mean no
  // author.
  const auto empty = json::parse_strict("{}");
  ASSERT_TRUE(empty.has_value());
  const auto author = read_json_opt_author(*empty);
  ASSERT_TRUE(author.has_value());
  EXPECT_EQ(*author, std::optional<Author>(Author{}));
}

TEST(LocalPathField, RefusesPathsThatAreNotUtf8) {
  json::Writer writer;
  writer.begin_object();
  // The byte FF never occurs in valid UTF-8, so this path cannot be written as JSON text.
  const auto bad = write_json_field_path(writer, "path", std::filesystem::path("/tmp/\xFF.jpg"));
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().message, "path contains invalid UTF-8 characters");
  // The same writer is used again after the refusal, and the final text holds a single "path". The
  // refused call must therefore leave nothing in the writer, not even the member name.
  ASSERT_TRUE(write_json_field_path(writer, "path", "/tmp/caf\xC3\xA9 \"1\".jpg").has_value());
  writer.end_object();
  EXPECT_EQ(writer.text(), "{\n  \"path\": \"/tmp/caf\xC3\xA9 \\\"1\\\".jpg\"\n}");
}

TEST(CloneItem, SharesNothingWithTheOriginal) {
  const Item original = full_item();
  Item copy = clone_item(original);
  EXPECT_EQ(copy, original);
  // Changes an optional text, a text inside the nested author and a plain text, so shared storage
  // at any of these places would show up in the original.
  copy.description->assign("changed");
  copy.author->name = "Bob";
  copy.extension += "x";
  EXPECT_EQ(original, full_item());
}

}  // namespace
}  // namespace lumora
