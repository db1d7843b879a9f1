/*
 * Feeds JSON bodies to the reply readers and compares the record, or the Decode error, that comes
 * back. The tests with one table per record share check_rows, where a row's empty `expected` means
 * that the body must be refused. The two tests at the byte and memory bounds pass the body through
 * parse_body first and hand the outcome to the reader. The last test uses no reader: it pins the
 * text of debug_string, which the others print when they fail.
 */
#include "lumora/api/client/replies.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

#include "lumora/api/client/api_error.hpp"
#include "record_printers.hpp"

namespace lumora {
namespace {

// Whether a Decode error repeats the refused body. Whole compares it with the row's full text, so
// it suits only bodies within the 500 characters that an error keeps.
enum class BodyKept { Whole, None };

// Runs one reader over a table: a row with an expected value must read exactly it, a row
// without must fail with Decode carrying the (short) body whole, or no body at all.
template <typename Record, typename Row, std::size_t N>
void check_rows(const Row (&rows)[N], Result<Record, ApiError> (*read)(std::string_view),
                BodyKept kept = BodyKept::Whole) {
  // A failed ASSERT leaves only this function: the remaining rows are skipped, but the calling
  // test goes on after the call.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.body);
    const auto reply = read(row.body);
    if (row.expected) {
      ASSERT_TRUE(reply.has_value()) << debug_string(reply.error());
      EXPECT_EQ(*reply, *row.expected);
    } else {
      ASSERT_FALSE(reply.has_value());
      const auto* decode = std::get_if<api_error::Decode>(&reply.error());
      ASSERT_NE(decode, nullptr) << debug_string(reply.error());
      EXPECT_EQ(decode->body, kept == BodyKept::Whole ? row.body : "");
      EXPECT_FALSE(decode->source.empty());
    }
  }
}

TEST(ReplyReaders, RefuseBodiesThatAreNoSingleRecord) {
  // Each body fails for all six readers, as broken or surplus JSON or as a value that is neither
  // object nor array. "{}" and "[]" would not do here, since read_bootstrap and read_items_page
  // take both as an empty record.
  const std::string bodies[] = {"",      "   \t\n", "null", "\"text\"", "12",     "true",
                                "{} {}", "{},",     "[] x", "{",        "<html>", "{\"a\":}"};
  for (const std::string& body : bodies) {
    SCOPED_TRACE(body);
    EXPECT_FALSE(read_sign_in_response(body).has_value());
    EXPECT_FALSE(read_bootstrap(body).has_value());
    EXPECT_FALSE(read_user_data(body).has_value());
    EXPECT_FALSE(read_items_page(body).has_value());
    EXPECT_FALSE(read_collections_list(body).has_value());
    EXPECT_FALSE(read_release(body).has_value());
  }
  // White space around the value is fine.
  EXPECT_TRUE(read_items_page(" \t\r\n{}\n ").has_value());
}

TEST(ReplyReaders, ReadSignInResponse) {
  struct Row {
    std::string body;
    std::optional<SignInResponse> expected;
  };
  // An object is read by name and an array by position, so ["abc"] gives the same record as the
  // first row. Unknown members such as "user" are skipped, but a repeated token is refused even
  // when both values agree. An array of none or two elements fails.
  const Row rows[] = {
      {R"({"integration_token": "abc"})", SignInResponse{"abc"}},
      {R"({"integration_token": "abc", "user": {"a": [1, {"b": null}]}})", SignInResponse{"abc"}},
      {R"(["abc"])", SignInResponse{"abc"}},
      {"{}", std::nullopt},
      {R"({"integration_token": null})", std::nullopt},
      {R"({"integration_token": 5})", std::nullopt},
      {R"({"integration_token": {}})", std::nullopt},
      {R"({"integration_token": "a", "integration_token": "a"})", std::nullopt},
      {"[]", std::nullopt},
      {R"(["a", "b"])", std::nullopt},
  };
  // The body of a sign-in reply may hold the token, so it never travels with the error.
  check_rows(rows, read_sign_in_response, BodyKept::None);
}

TEST(ReplyReaders, SignInErrorsNameNoValueOfTheReply) {
  // The values are of the wrong type, where a message could easily quote what it found. All four
  // contain the digits 1234567890, so one search covers the integer, negative, fractional and
  // positional forms.
  const std::string bodies[] = {
      R"({"integration_token": 1234567890123})",
      R"({"integration_token": -1234567890123})",
      R"({"integration_token": 1234567890.123})",
      R"([1234567890123])",
  };
  for (const std::string& body : bodies) {
    SCOPED_TRACE(body);
    const auto reply = read_sign_in_response(body);
    ASSERT_FALSE(reply.has_value());
    const std::string shown = debug_string(reply.error());
    EXPECT_EQ(shown.find("1234567890"), std::string::npos) << shown;
    EXPECT_NE(shown.find("expected"), std::string::npos) << shown;
  }
}

TEST(ReplyReaders, ReadItemsPageAndMeta) {
  const Item item{.id = 1, .extension = "jpg", .preview_url = "p", .full_url = "f"};
  const std::string item_text =
      R"({"id": 1, "extension": "jpg", "preview_url": "p", "full_url": "f"})";
  struct Row {
    std::string body;
    std::optional<ItemsPage> expected;
  };
  // Members may be absent and then keep their defaults, but null is refused for items, meta, count
  // and refresh_url; only search_results_count takes it as absent, and there 0 is a value of its
  // own. A count must be an integer literal that fits 32 bits: 4294967295 is read, while
  // 4294967296 and 30.0 are not. Names match by case, so "Items" is an unknown member and its [1]
  // is not read as an item.
  const Row rows[] = {
      {"{}", ItemsPage{}},
      {"[]", ItemsPage{}},
      {R"({"meta": {}})", ItemsPage{}},
      {R"({"meta": []})", ItemsPage{}},
      {R"({"Items": [1]})", ItemsPage{}},
      {R"({"meta": {"count": 30}, "items": [)" + item_text + "]}",
       ItemsPage{.items = {item}, .meta = Meta{.count = 30}}},
      {"[[" + item_text + R"(], [30, "/next", 0]])",
       ItemsPage{.items = {item},
                 .meta = Meta{.count = 30, .refresh_url = "/next", .search_results_count = 0}}},
      {R"({"meta": {"count": 30.0}})", std::nullopt},
      {R"({"meta": {"count": "30"}})", std::nullopt},
      {R"({"meta": {"count": -1}})", std::nullopt},
      {R"({"meta": {"count": 4294967296}})", std::nullopt},
      {R"({"meta": {"count": 4294967295}})", ItemsPage{.meta = Meta{.count = 4294967295U}}},
      {R"({"meta": {"count": null}})", std::nullopt},
      {R"({"meta": {"refresh_url": null}})", std::nullopt},
      {R"({"meta": {"search_results_count": null}})", ItemsPage{}},
      {R"({"meta": {"search_results_count": 0}})",
       ItemsPage{.meta = Meta{.search_results_count = 0}}},
      {R"({"meta": {"search_results_count": -1}})", std::nullopt},
      {R"({"meta": {"search_results_count": 18446744073709551615}})",
       ItemsPage{.meta = Meta{.search_results_count = 18446744073709551615ULL}}},
      {R"({"items": null})", std::nullopt},
      {R"({"meta": null})", std::nullopt},
      {R"({"meta": "x"})", std::nullopt},
      {R"({"meta": {}, "meta": {}})", std::nullopt},
      {R"({"items": [], "items": []})", std::nullopt},
      {"[[], {}, 1]", std::nullopt},
  };
  check_rows(rows, read_items_page);
}

TEST(ReplyReaders, ReadUserDataWithRawFavorites) {
  struct Row {
    std::string body;
    std::optional<UserData> expected;
  };
  // collections is required, so a body with favorites alone fails. favorites becomes one
  // comma-joined text: [12, 15] and "12,15" give the same record and null counts as absent, but a
  // bare 12 is refused. favorites_count may be absent but not null. The array order is
  // collections, favorites, favorites_count, so [[], [1], 1] gives "1" and 1.
  const Row rows[] = {
      {R"({"collections": []})", UserData{}},
      {R"({"collections": [], "favorites": "12,15"})", UserData{.favorites = "12,15"}},
      {R"({"collections": [], "favorites": [12, 15]})", UserData{.favorites = "12,15"}},
      {R"({"collections": [], "favorites": null})", UserData{}},
      {R"({"collections": [], "favorites": 12})", std::nullopt},
      {R"({"collections": [], "favorites_count": 2})", UserData{.favorites_count = 2}},
      {R"({"collections": [], "favorites_count": null})", std::nullopt},
      {R"({"collections": [{"id": 1, "title": "T", "items_flat": "3,4", "items_count": 2}]})",
       UserData{.collections = {Collection{
                    .id = 1, .title = "T", .items_flat = "3,4", .items_count = 2}}}},
      {R"([[], [1], 1])", UserData{.favorites = "1", .favorites_count = 1}},
      {R"({"favorites": "1"})", std::nullopt},
      {R"({"collections": null})", std::nullopt},
      {R"({"collections": [{"id": 1}]})", std::nullopt},
      {"[]", std::nullopt},
  };
  check_rows(rows, read_user_data);
}

TEST(ReplyReaders, ReadReleaseAndReportTheFirstMissingMember) {
  struct Row {
    std::string body;
    std::optional<Release> expected;
  };
  // url and version are required; the other four may be null or absent. In the array form an
  // optional member can't be left out, only set to null, because version is read from the sixth
  // place: five elements leave it missing and seven are one too many.
  const Row rows[] = {
      {R"({"url": "u", "version": "1.2.0"})", Release{.url = "u", .version = "1.2.0"}},
      {R"({"url": "u", "version": "1", "windows_url": null})", Release{.url = "u", .version = "1"}},
      {R"(["u", "w", "l", "n", "t", "1"])", Release{.url = "u",
                                                    .windows_url = "w",
                                                    .linux_url = "l",
                                                    .name = "n",
                                                    .notes = "t",
                                                    .version = "1"}},
      {R"(["u", null, null, null, null, "1"])", Release{.url = "u", .version = "1"}},
      {R"(["u", "w", "l", "n", "t"])", std::nullopt},
      {R"(["u", "w", "l", "n", "t", "1", "x"])", std::nullopt},
      {R"({"url": "u"})", std::nullopt},
      {R"({"url": null, "version": "1"})", std::nullopt},
      {R"({"url": "u", "version": 1})", std::nullopt},
  };
  check_rows(rows, read_release);

  // Both required members are absent, and url comes first in the record. The error must name that
  // one and stop there.
  const auto neither = read_release(R"({"name": "n"})");
  ASSERT_FALSE(neither.has_value());
  const auto& source = std::get<api_error::Decode>(neither.error()).source;
  EXPECT_NE(source.find("url"), std::string::npos) << source;
  EXPECT_EQ(source.find("version"), std::string::npos) << source;
}

TEST(ReplyReaders, ReadBootstrapAndCollectionsList) {
  struct BootstrapRow {
    std::string body;
    std::optional<Bootstrap> expected;
  };
  const BootstrapRow bootstrap_rows[] = {
      {"{}", Bootstrap{}},
      {"[]", Bootstrap{}},
      {R"({"sources": [{"id": 2, "title": "S"}], "meta": {"refresh_url": "/r"}})",
       Bootstrap{.sources = {Source{.id = 2, .title = "S"}}, .meta = Meta{.refresh_url = "/r"}}},
      // One bad source fails the whole reply, its good items too.
      {R"({"sources": [{"id": 2}], "items": [{"id": 1, "extension": "e", "preview_url": "p",
          "full_url": "f"}]})",
       std::nullopt},
      {R"({"sources": null})", std::nullopt},
  };
  check_rows(bootstrap_rows, read_bootstrap);

  struct ListRow {
    std::string body;
    std::optional<CollectionsList> expected;
  };
  // Both forms may mix within one list: [2, "B", ["5"], 1] is id, title, items_flat and
  // items_count, with the id strings joined to "5". "[[]]" is the outer record as an array with an
  // empty collections list in it, while "[]" lacks that list.
  const ListRow list_rows[] = {
      {R"({"collections": [{"id": 1, "title": "A"}, [2, "B", ["5"], 1]]})",
       CollectionsList{{Collection{.id = 1, .title = "A"},
                        Collection{.id = 2, .title = "B", .items_flat = "5", .items_count = 1}}}},
      {R"([[]])", CollectionsList{}},
      {"{}", std::nullopt},
      {"[]", std::nullopt},
  };
  check_rows(list_rows, read_collections_list);
}

TEST(ReplyReaders, KeepTheFirst500ScalarValuesOfAFailingBody) {
  struct Row {
    const char* name;
    std::string body;
    std::string kept;
  };
  const std::string ascii_600 = "<html>" + std::string(594, 'x');
  const std::string two_byte = "\xC3\xA9";  // é
  std::string accents_600;
  for (int i = 0; i < 600; ++i) accents_600 += two_byte;
  std::string accents_500;
  for (int i = 0; i < 500; ++i) accents_500 += two_byte;
  std::string four_byte_600;
  for (int i = 0; i < 600; ++i) four_byte_600 += "\xF0\x9F\x98\x80";
  // The cut falls between characters: 600 two-byte letters, 1200 bytes, shrink to 500 letters or
  // 1000 bytes, and the four-byte ones to 500 * 4 = 2000 bytes. An invalid byte turns into U+FFFD,
  // the bytes EF BF BD. None of the bodies is JSON, so each yields an error.
  const Row rows[] = {
      {"600 ASCII characters", ascii_600, ascii_600.substr(0, 500)},
      {"exactly 500 travel whole", std::string(500, 'y'), std::string(500, 'y')},
      {"multi-byte characters are counted, not bytes", accents_600, accents_500},
      {"four-byte characters", four_byte_600, four_byte_600.substr(0, 2000)},
      {"invalid UTF-8 is decoded lossily", "\xFF{", "\xEF\xBF\xBD{"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto reply = read_items_page(row.body);
    ASSERT_FALSE(reply.has_value());
    const auto* decode = std::get_if<api_error::Decode>(&reply.error());
    ASSERT_NE(decode, nullptr);
    EXPECT_EQ(decode->body, row.kept);
  }
}

// `count` photo ids of 8 digits as a list, numbers or strings.
std::string id_list(std::size_t count, bool as_strings = false) {
  // The list starts out with one id, so `count` must be at least 1; 0 would still give one.
  const std::string id = as_strings ? R"("12345678")" : "12345678";
  std::string list = "[" + id;
  for (std::size_t i = 1; i < count; ++i) list += "," + id;
  return list + "]";
}

std::string collection_of(std::size_t ids, bool as_strings = false) {
  return R"({"id":7,"title":"All","items_flat":)" + id_list(ids, as_strings) +
         R"(,"items_count":)" + std::to_string(ids) + "}";
}

// A real user's library is read however many photos its lists hold: the document is bounded by
// what it costs in memory, not by a count of values.
TEST(ReplyReaders, ALibraryAsLargeAsARealUsersIsRead) {
  // What the reader gives back of the ids: their text, joined by commas.
  using Read = Result<std::size_t, ApiError> (*)(std::string_view);
  // Adds up both places where ids can end up, so it serves the rows for favourites and for a
  // collection alike. Neither lambda captures anything, which lets it convert to the function
  // pointer Read.
  const Read library_ids = [](std::string_view body) -> Result<std::size_t, ApiError> {
    auto library = read_user_data(body);
    if (!library) return fail(std::move(library).error());
    std::size_t length = library->favorites.size();
    for (const Collection& collection : library->collections)
      length += collection.items_flat.size();
    return length;
  };
  const Read listed_ids = [](std::string_view body) -> Result<std::size_t, ApiError> {
    auto list = read_collections_list(body);
    if (!list) return fail(std::move(list).error());
    return list->collections.at(0).items_flat.size();
  };
  struct Row {
    const char* name;
    std::string body;
    Read read;
    std::size_t ids;
  };
  const Row rows[] = {
      {"250,000 favourites", R"({"collections":[],"favorites":)" + id_list(250'000) + "}",
       library_ids, 250'000},
      {"250,000 favourites as strings",
       R"({"collections":[],"favorites":)" + id_list(250'000, true) + "}", library_ids, 250'000},
      {"a collection of 500,000", R"({"collections":[)" + collection_of(500'000) + "]}",
       library_ids, 500'000},
      {"a collection of 500,000 once one is created or deleted",
       R"({"collections":[)" + collection_of(500'000) + "]}", listed_ids, 500'000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto joined = row.read(row.body);
    ASSERT_TRUE(joined) << debug_string(joined.error());
    EXPECT_EQ(*joined, row.ids * 9 - 1);  // 8 digits and a comma each
  }
}

// The values that cost most for their bytes, up to the body bound: refused by the document's
// memory bound, which the Decode error names.
TEST(ReplyReaders, SmallValuesToTheByteBoundAreADecodeError) {
  // Repeats `value` while it and `close` still fit, so the body ends at the bound or just under
  // it: with ",0" at most one byte stays free. A longer body would be refused for its length
  // instead. `open` must hold a first value, as each repeat begins with a comma.
  const auto padded = [](std::string_view open, std::string_view value, std::string_view close) {
    std::string body(open);
    while (body.size() + value.size() + close.size() <= max_reply_body_bytes) body += value;
    return body + std::string(close);
  };
  struct Row {
    const char* name;
    std::string body;
  };
  // Apart from its cost each body is a good items page, with an empty list and an unknown member,
  // so its shape gives no reason to refuse it.
  const Row rows[] = {
      {"small values", padded(R"({"items":[],"pad":[0)", ",0", "]}")},
      {"small members", padded(R"({"items":[],"pad":{"":0)", R"(,"":0)", "}}")},
      {"empty arrays", padded(R"({"items":[],"pad":[[])", ",[]", "]}")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto reply = read_items_page(parse_body(row.body));
    ASSERT_FALSE(reply.has_value());
    const auto* decode = std::get_if<api_error::Decode>(&reply.error());
    ASSERT_NE(decode, nullptr) << debug_string(reply.error());
    EXPECT_NE(decode->source.find(std::to_string(max_reply_document_bytes) + " bytes"),
              std::string::npos)
        << decode->source;
  }
}

TEST(ReplyReaders, ABodyOfMoreBytesThanTheBoundIsNotRead) {
  const std::string head = "\xFF" + std::string(600, 'a');
  // Gives exactly `size` bytes; the 2 are the closing quote and brace. `size` must be at least
  // 622, which is 19 of opening, 601 of head and those 2, or the subtraction wraps round.
  const auto body_of = [&](std::size_t size) {
    std::string body = R"({"items":[],"pad":")" + head;
    return body + std::string(size - body.size() - 2, 'p') + "\"}";
  };
  // A body of exactly the bound is read, invalid byte included. That byte grows to three when it
  // is replaced, so the bound has to count the bytes as they came in.
  EXPECT_TRUE(read_items_page(parse_body(body_of(max_reply_body_bytes))).has_value());
  const auto over = read_items_page(parse_body(body_of(max_reply_body_bytes + 1)));
  ASSERT_FALSE(over.has_value());
  const auto* decode = std::get_if<api_error::Decode>(&over.error());
  ASSERT_NE(decode, nullptr) << debug_string(over.error());
  EXPECT_NE(decode->source.find(std::to_string(max_reply_body_bytes)), std::string::npos)
      << decode->source;
  // The start of the body, decoded lossily as ever.
  const std::string start = R"({"items":[],"pad":")"
                            "\xEF\xBF\xBD";
  // The 20 are the 19 characters of the opening and the one replacement character; letters of
  // `head` fill the rest of the limit.
  EXPECT_EQ(decode->body, start + std::string(decode_body_limit - 20, 'a'));
}

TEST(ApiErrorText, ShowsTheDebugForm) {
  struct Row {
    ApiError error;
    const char* expected;
  };
  // Texts are quoted with their inner quotes escaped, so an absent message, a bare none, differs
  // from a message that reads "none".
  const Row rows[] = {
      {api_error::Offline{"Couldn't connect to server"},
       R"(Offline("Couldn't connect to server"))"},
      {api_error::Http{.status = 404}, "Http { status: 404, message: none }"},
      {api_error::Http{.status = 500, .message = "down"},
       R"(Http { status: 500, message: "down" })"},
      {api_error::Api{"Invalid \"token\""}, R"(Api("Invalid \"token\""))"},
      {api_error::Decode{.source = "missing field", .body = "{}"},
       R"(Decode { source: "missing field", body: "{}" })"},
      {api_error::Url{"Bad scheme"}, R"(Url("Bad scheme"))"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expected);
    EXPECT_EQ(debug_string(row.error), row.expected);
  }
}

}  // namespace
}  // namespace lumora
