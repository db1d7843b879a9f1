/*
 * Checks how items, authors, sources and collections are read from JSON, and which inputs must
 * fail. read_text() parses a text strictly and passes the document to the reader under test, so
 * the tables can hold plain JSON. In most tables an empty expected value means that reading has to
 * fail. item_object() and minimal_item() are a matching pair, the smallest JSON item and the
 * record it reads into, and many rows add just one member to both sides.
 */
#include "lumora/api/client/records.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumora/api/json/reader.hpp"
#include "record_printers.hpp"

namespace lumora {
namespace {

// The reader comes in as a function pointer whose type follows from T, so a reader that returns
// another record type does not compile. A parse error is returned in the same Result type as a
// reader error.
template <typename T>
Result<T> read_text(std::string_view text, Result<T> (*read)(const json::Value&)) {
  auto document = json::parse_strict(text);
  if (!document) return fail(document.error());
  return read(*document);
}

// The four required members and nothing else, with `extra` members appended.
std::string item_object(std::string_view extra = "") {
  // The brace is left open so that extra members can follow, and is closed on return. Passing a
  // required member as extra therefore gives a duplicate: "id": 1 appears twice in the row that
  // tests it.
  std::string text = R"({"id": 1, "extension": "jpg", "preview_url": "p", "full_url": "f")";
  if (!extra.empty()) text += ", " + std::string(extra);
  return text + "}";
}

// Must stay in step with item_object(): a required member changed there has to change here too.
Item minimal_item() {
  return Item{.id = 1, .extension = "jpg", .preview_url = "p", .full_url = "f"};
}

// Works on its own copy, so each row starts from an unchanged item and names only what differs.
// The lambdas passed in cannot capture anything, since they have to convert to a plain function
// pointer.
Item with(Item item, void (*change)(Item&)) {
  change(item);
  return item;
}

TEST(ItemReader, TakesOnlyExactKindsAndWidths) {
  struct Row {
    const char* name;
    std::string text;
    std::optional<Item> expected;  // none: the item fails
  };
  // The notation of a number counts, not just its value: 5.0 and 5e0 fail as an id, while a ratio
  // accepts the integer 2. The limits are tried from both sides, 4294967295 against 4294967296 for
  // the width and 18446744073709551615 against one more for the id. Null means absent for optional
  // members but fails for id and license_id. A repeated member fails even with equal values. Names
  // are case-sensitive, so "Link" is an unknown member and its number 5 does no harm.
  const Row rows[] = {
      {"required members only, license_id missing gives 0", item_object(), minimal_item()},
      {"license_id negative", item_object(R"("license_id": -7)"),
       with(minimal_item(), [](Item& i) { i.license_id = -7; })},
      {"license_id null", item_object(R"("license_id": null)"), std::nullopt},
      {"id 5.0", R"({"id": 5.0, "extension": "jpg", "preview_url": "p", "full_url": "f"})",
       std::nullopt},
      {"id 5e0", R"({"id": 5e0, "extension": "jpg", "preview_url": "p", "full_url": "f"})",
       std::nullopt},
      {"id as text", R"({"id": "7", "extension": "jpg", "preview_url": "p", "full_url": "f"})",
       std::nullopt},
      {"id at the unsigned 64-bit maximum",
       R"({"id": 18446744073709551615, "extension": "jpg", "preview_url": "p", "full_url": "f"})",
       with(minimal_item(), [](Item& i) { i.id = 18446744073709551615ULL; })},
      {"id above the unsigned 64-bit maximum",
       R"({"id": 18446744073709551616, "extension": "jpg", "preview_url": "p", "full_url": "f"})",
       std::nullopt},
      {"id null", R"({"id": null, "extension": "jpg", "preview_url": "p", "full_url": "f"})",
       std::nullopt},
      {"preview_width 640", item_object(R"("preview_width": 640)"),
       with(minimal_item(), [](Item& i) { i.preview_width = 640; })},
      {"preview_width 640.0", item_object(R"("preview_width": 640.0)"), std::nullopt},
      {"preview_width as text", item_object(R"("preview_width": "640")"), std::nullopt},
      {"preview_width -1", item_object(R"("preview_width": -1)"), std::nullopt},
      {"preview_width 4294967295", item_object(R"("preview_width": 4294967295)"),
       with(minimal_item(), [](Item& i) { i.preview_width = 4294967295U; })},
      {"preview_width 4294967296", item_object(R"("preview_width": 4294967296)"), std::nullopt},
      {"preview_height null", item_object(R"("preview_height": null)"), minimal_item()},
      {"preview_ratio 2 reads as a double", item_object(R"("preview_ratio": 2)"),
       with(minimal_item(), [](Item& i) { i.preview_ratio = 2.0; })},
      {"preview_ratio 1.5", item_object(R"("preview_ratio": 1.5)"),
       with(minimal_item(), [](Item& i) { i.preview_ratio = 1.5; })},
      {"preview_ratio as text", item_object(R"("preview_ratio": "1.5")"), std::nullopt},
      {"source_id -1", item_object(R"("source_id": -1)"), std::nullopt},
      {"source_id true", item_object(R"("source_id": true)"), std::nullopt},
      {"description as a number", item_object(R"("description": 3)"), std::nullopt},
      {"link twice with equal values", item_object(R"("link": "l", "link": "l")"), std::nullopt},
      {"id twice", item_object(R"("id": 1)"), std::nullopt},
      {"extra members of any kind are skipped",
       item_object(R"("tags": ["a", {"b": 1}], "n": 3, "o": {"x": [null]}, "Link": 5)"),
       minimal_item()},
      {"escaped member name is decoded", item_object(R"("\u006cink": "l")"),
       with(minimal_item(), [](Item& i) { i.link = "l"; })},
      {"author null", item_object(R"("author": null)"), minimal_item()},
      {"author as an empty object", item_object(R"("author": {})"),
       with(minimal_item(), [](Item& i) { i.author = Author{}; })},
      {"author as an empty array", item_object(R"("author": [])"),
       with(minimal_item(), [](Item& i) { i.author = Author{}; })},
      {"author as a text", item_object(R"("author": "Ann")"), std::nullopt},
      {"author with a bad member", item_object(R"("author": {"id": "3"})"), std::nullopt},
      {"author fully given",
       item_object(R"("author": {"id": 3, "name": "Ann", "photo_url": "a", "page_url": "b"})"),
       with(minimal_item(),
            [](Item& i) {
              i.author = Author{.id = 3, .name = "Ann", .photo_url = "a", .page_url = "b"};
            })},
      {"null instead of an object", "null", std::nullopt},
      {"a number instead of an object", "1", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto item = read_text<Item>(row.text, read_item);
    if (row.expected) {
      // Stops the test here on failure, because the next line reads the value.
      ASSERT_TRUE(item.has_value()) << item.error().message;
      EXPECT_EQ(*item, *row.expected);
    } else {
      EXPECT_FALSE(item.has_value());
    }
  }
}

TEST(ItemReader, ReportsTheFirstMissingRequiredMember) {
  struct Row {
    const char* text;
    const char* reported;
    std::vector<const char*> not_reported;
  };
  // The report follows the record's member order, not the order in the text: the second row lists
  // its members backwards and still reports id. With both extension and preview_url missing, only
  // extension may be named.
  const Row rows[] = {
      {"{}", "id", {"extension", "preview_url", "full_url"}},
      {R"({"full_url": "f", "preview_url": "p", "extension": "e"})", "id", {}},
      {R"({"id": 1, "full_url": "f"})", "extension", {"preview_url"}},
      {R"({"id": 1, "extension": "e", "full_url": "f"})", "preview_url", {}},
      {R"({"id": 1, "extension": "e", "preview_url": "p"})", "full_url", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const auto item = read_text<Item>(row.text, read_item);
    ASSERT_FALSE(item.has_value());
    // Only the member name is looked for, so the rest of the message can be reworded without
    // touching this test.
    EXPECT_NE(item.error().message.find(row.reported), std::string::npos) << item.error().message;
    for (const char* other : row.not_reported) {
      EXPECT_EQ(item.error().message.find(other), std::string::npos) << item.error().message;
    }
  }
}

TEST(ItemReader, ReadsTheArrayForm) {
  // The members are listed in the order in which the array form expects them, from id at position
  // 1 to author at position 13.
  const Item full{.id = 7,
                  .extension = "jpg",
                  .license_id = 2,
                  .preview_url = "p",
                  .preview_width = 640,
                  .preview_height = 480,
                  .preview_ratio = 1.5,
                  .full_url = "f",
                  .source_id = 9,
                  .description = "d",
                  .link = "l",
                  .primary_color = "red",
                  .author = Author{.name = "Ann"}};
  struct Row {
    const char* name;
    const char* text;
    std::optional<Item> expected;
  };
  // Only the tail may be cut, and the cut can reach back to just after full_url, the eighth
  // element. Optional members before that need null as a placeholder, but license_id rejects null
  // here as well. Unlike unknown object members, surplus elements are not skipped, so 14 fail. An
  // author may itself be an array of up to four elements: [null, "Ann"] sets the name and leaves
  // the id absent.
  const Row rows[] = {
      {"13 members",
       R"([7, "jpg", 2, "p", 640, 480, 1.5, "f", 9, "d", "l", "red", {"name": "Ann"}])", full},
      {"8 members, cut after full_url", R"([7, "jpg", 0, "p", null, null, null, "f"])",
       Item{.id = 7, .extension = "jpg", .preview_url = "p", .full_url = "f"}},
      {"7 members, full_url missing", R"([7, "jpg", 0, "p", null, null, null])", std::nullopt},
      {"4 members", R"([7, "jpg", 0, "p"])", std::nullopt},
      {"14 members",
       R"([7, "jpg", 2, "p", 640, 480, 1.5, "f", 9, "d", "l", "red", {"name": "Ann"}, 1])",
       std::nullopt},
      {"null license_id", R"([7, "jpg", null, "p", null, null, null, "f"])", std::nullopt},
      {"author as an array", R"([7, "jpg", 0, "p", null, null, null, "f", null, null, null, null,
                                 [null, "Ann"]])",
       Item{.id = 7,
            .extension = "jpg",
            .preview_url = "p",
            .full_url = "f",
            .author = Author{.name = "Ann"}}},
      {"author array of 5 members",
       R"([7, "jpg", 0, "p", null, null, null, "f", null, null, null, null, [1, "a", "b", "c", "d"]])",
       std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto item = read_text<Item>(row.text, read_item);
    if (row.expected) {
      ASSERT_TRUE(item.has_value()) << item.error().message;
      EXPECT_EQ(*item, *row.expected);
    } else {
      EXPECT_FALSE(item.has_value());
    }
  }
}

TEST(RecordLists, FailAsAWholeOnOneBadElement) {
  const auto items = read_text<std::vector<Item>>("[" + item_object() + ", " + item_object() + "]",
                                                  read_json_api_item);
  ASSERT_TRUE(items.has_value()) << items.error().message;
  EXPECT_EQ(*items, (std::vector<Item>{minimal_item(), minimal_item()}));

  struct Row {
    const char* name;
    std::string text;
  };
  // The bad element stands between two good ones, so neither returning the items read so far nor
  // skipping the bad one would pass.
  const Row failing[] = {
      {"second of three has no full_url",
       "[" + item_object() + R"(, {"id": 2, "extension": "e", "preview_url": "p"}, )" +
           item_object() + "]"},
      {"null list", "null"},
      {"object instead of a list", item_object()},
  };
  for (const Row& row : failing) {
    SCOPED_TRACE(row.name);
    EXPECT_FALSE(read_text<std::vector<Item>>(row.text, read_json_api_item).has_value());
  }
  // An empty list is a success with no items, whereas null in its place fails.
  const auto empty = read_text<std::vector<Item>>("[]", read_json_api_item);
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
}

TEST(SourceAndCollectionReaders, ApplyTheirDefaults) {
  struct SourceRow {
    const char* text;
    std::optional<Source> expected;
  };
  // id and title are required and may not be null; url may be missing or null with the same
  // result. The array form takes two or three elements, so [3] is too short and four are too many.
  const SourceRow sources[] = {
      {R"({"id": 3, "title": "T"})", Source{.id = 3, .title = "T"}},
      {R"({"id": 3, "title": "T", "url": null})", Source{.id = 3, .title = "T"}},
      {R"({"id": 3, "title": "T", "url": "u"})", Source{.id = 3, .title = "T", .url = "u"}},
      {R"([3, "T"])", Source{.id = 3, .title = "T"}},
      {R"({"id": 3})", std::nullopt},
      {R"({"id": 3, "title": null})", std::nullopt},
      {R"([3])", std::nullopt},
      {R"([3, "T", "u", 1])", std::nullopt},
  };
  for (const SourceRow& row : sources) {
    SCOPED_TRACE(row.text);
    const auto source = read_text<Source>(row.text, read_source_record);
    EXPECT_EQ(source.has_value(), row.expected.has_value());
    // If only one side has a value, the check above has already recorded the failure, and the
    // comparison is skipped so that no empty value is read.
    if (source && row.expected) {
      EXPECT_EQ(*source, *row.expected);
    }
  }

  struct CollectionRow {
    const char* text;
    std::optional<Collection> expected;
  };
  // items_flat is kept as one text, so the list [1, 2] is stored as "1,2", and null gives the same
  // record as leaving it out. items_count may be missing but not null, the same distinction that
  // license_id makes in items.
  const CollectionRow collections[] = {
      {R"({"id": 4, "title": "C"})", Collection{.id = 4, .title = "C"}},
      {R"({"id": 4, "title": "C", "items_flat": [1, 2], "items_count": 2})",
       Collection{.id = 4, .title = "C", .items_flat = "1,2", .items_count = 2}},
      {R"({"id": 4, "title": "C", "items_flat": null})", Collection{.id = 4, .title = "C"}},
      {R"({"id": 4, "title": "C", "items_count": null})", std::nullopt},
      {R"({"id": 4, "title": "C", "items_flat": 42})", std::nullopt},
      {R"({"id": 4, "title": "C", "items_flat": true})", std::nullopt},
      {R"({"id": 4, "title": "C", "items_flat": {}})", std::nullopt},
      {R"({"title": "C"})", std::nullopt},
  };
  for (const CollectionRow& row : collections) {
    SCOPED_TRACE(row.text);
    const auto collection = read_text<Collection>(row.text, read_collection_record);
    EXPECT_EQ(collection.has_value(), row.expected.has_value());
    if (collection && row.expected) {
      EXPECT_EQ(*collection, *row.expected);
    }
  }
}

TEST(RawRule, TurnsTextOrListIntoOneText) {
  struct Row {
    const char* text;
    std::optional<std::string> expected;  // none: the member fails
  };
  // Null becomes an empty text, and a text is taken over with its blanks. In a list, texts and
  // numbers are joined by commas, and other kinds vanish without leaving a comma, so [1, null,
  // true, [2], {}, 3] gives "1,3". An empty text does count as an element, hence "1,,3". A number
  // is accepted inside a list but not on its own. The two 64-bit limits must keep every digit,
  // which a detour through double would lose: 18446744073709551615 would round up to
  // 18446744073709551616.
  const Row rows[] = {
      {"null", ""},
      {R"("12,15")", "12,15"},
      {R"(" 4 , 5 ")", " 4 , 5 "},
      {"[]", ""},
      {"[1, 2, 3]", "1,2,3"},
      {R"(["7", 8])", "7,8"},
      {"[1, null, true, [2], {}, 3]", "1,3"},
      {"[null, false]", ""},
      {R"(["1", "", "3"])", "1,,3"},
      {"[-4]", "-4"},
      {"[2.5]", "2.5"},
      {"[18446744073709551615, -9223372036854775808]", "18446744073709551615,-9223372036854775808"},
      {"42", std::nullopt},
      {"true", std::nullopt},
      {"{}", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const auto raw = read_text<std::string>(row.text, read_json_opt_raw);
    // Compares success before content, because an empty text is a valid result and must not be
    // confused with a failure.
    EXPECT_EQ(raw.has_value(), row.expected.has_value());
    if (raw && row.expected) {
      EXPECT_EQ(*raw, *row.expected);
    }
  }
}

}  // namespace
}  // namespace lumora
