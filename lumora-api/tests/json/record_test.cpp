/*
 * Checks how JSON text becomes integers, floats, optionals, records and lists, and which inputs
 * are refused. A test hands literal text to parse, which insists on a strict parse, then passes
 * the resulting Value to a reader and compares the result or the failure. The record tests go
 * through read_photo, where photo_fields ties the members of Photo to their JSON names, readers
 * and array positions. The tests share no changing state, so they can run in any order.
 */
#include "lumora/api/json/record.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <ostream>
#include <string>

#include "lumora/api/json/reader.hpp"

namespace lumora::json {
namespace {

// A text that does not parse marks the test as failed but does not end it: the caller gets a
// default Value and goes on. Texts meant to fail in a reader must therefore still be valid JSON,
// such as "-7" for an unsigned reader.
Value parse(std::string_view text) {
  auto parsed = parse_strict(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return parsed ? std::move(*parsed) : Value{};
}

// In a row, nullopt means that the reader must fail on this text, not that it yields an absent
// value.
TEST(ValueReaders, IntegersOnlyAsIntegerLiteralsWithinTheirWidth) {
  struct Row {
    const char* text;
    std::optional<std::uint64_t> u64;
    std::optional<std::uint32_t> u32;
    std::optional<std::int64_t> i64;
    std::optional<double> f64;
  };
  // The rows sit on both sides of each limit: 4294967295 fits 32 bits and 4294967296 does not,
  // 9223372036854775807 is the last i64 and the next number is left to u64 and f64. "5.0" and
  // "5e0" are whole numbers but not integer literals, so the integer readers refuse them, while
  // read_f64 takes integer literals too, even 18446744073709551616, which is beyond u64.
  const Row rows[] = {
      {"0", 0, 0, 0, 0.0},
      {"4294967295", 4294967295u, 4294967295u, 4294967295, 4294967295.0},
      {"4294967296", 4294967296u, std::nullopt, 4294967296, 4294967296.0},
      {"9223372036854775807", 9223372036854775807u, std::nullopt, INT64_MAX, 9223372036854775807.0},
      {"9223372036854775808", 9223372036854775808u, std::nullopt, std::nullopt,
       9223372036854775808.0},
      {"18446744073709551615", UINT64_MAX, std::nullopt, std::nullopt, 18446744073709551615.0},
      {"18446744073709551616", std::nullopt, std::nullopt, std::nullopt, 18446744073709551616.0},
      {"-1", std::nullopt, std::nullopt, -1, -1.0},
      {"-9223372036854775808", std::nullopt, std::nullopt, INT64_MIN, -9223372036854775808.0},
      {"-9223372036854775809", std::nullopt, std::nullopt, std::nullopt, -9223372036854775809.0},
      {"5.0", std::nullopt, std::nullopt, std::nullopt, 5.0},
      {"5e0", std::nullopt, std::nullopt, std::nullopt, 5.0},
      {"\"7\"", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"null", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"true", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const Value value = parse(row.text);
    const auto u64 = read_u64(value);
    const auto u32 = read_u32(value);
    const auto i64 = read_i64(value);
    const auto f64 = read_f64(value);
    // Turning the result into an optional drops the error, so one comparison covers both the value
    // and the expected failure.
    EXPECT_EQ(u64 ? std::optional(*u64) : std::nullopt, row.u64);
    EXPECT_EQ(u32 ? std::optional(*u32) : std::nullopt, row.u32);
    EXPECT_EQ(i64 ? std::optional(*i64) : std::nullopt, row.i64);
    EXPECT_EQ(f64 ? std::optional(*f64) : std::nullopt, row.f64);
  }
}

TEST(ValueReaders, FloatsRoundFromTheLiteral) {
  struct Row {
    const char* text;
    std::optional<float> value;
  };
  // 16777217 is 2^24 + 1, halfway between the floats 16777216 and 16777218, and the tie goes to
  // the even one. In the row near 1, going through a double would land on the midpoint and then
  // tie down to 1.0, so the expected 1.00000012 shows a single rounding. Too small a number
  // becomes 0, but 1e39, beyond the largest float of about 3.4e38, fails instead of becoming
  // infinity.
  const Row rows[] = {
      {"800", 800.0f},
      {"0.1", 0.1f},
      {"-1920.5", -1920.5f},
      {"16777217", 16777216.0f},
      // Just above the midpoint of 1 and the next float; the nearest double is the midpoint.
      {"1.0000000596046448", 1.00000012f},
      {"1e-50", 0.0f},
      {"1e39", std::nullopt},
      {"null", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const auto read = read_f32(parse(row.text));
    EXPECT_EQ(read ? std::optional(*read) : std::nullopt, row.value);
  }
}

// Two layers are checked here: the outer result tells whether the reading worked, the inner
// optional whether there was a value. Null gives a success holding nothing, whereas a wrong value
// such as -7 is a failure and must not pass as absent.
TEST(ValueReaders, OptionalReadersTakeNullAsAbsent) {
  EXPECT_EQ(*read_opt_u32(parse("null")), std::nullopt);
  EXPECT_EQ(*read_opt_u32(parse("7")), 7u);
  EXPECT_FALSE(read_opt_u32(parse("-7")).has_value());
  EXPECT_EQ(*read_opt_u64(parse("null")), std::nullopt);
  EXPECT_EQ(*read_opt_f64(parse("2")), 2.0);
  EXPECT_EQ(*read_opt_string(parse("null")), std::nullopt);
  // An empty text is a present value, distinct from null.
  EXPECT_EQ(*read_opt_string(parse("\"\"")), "");
  EXPECT_FALSE(read_opt_string(parse("[]")).has_value());
  EXPECT_FALSE(read_string(parse("null")).has_value());
  EXPECT_FALSE(read_bool(parse("0")).has_value());
}

// The defaulted comparison takes in all the members, so a test can compare whole records and
// notice a member that was changed by mistake.
struct Photo {
  std::uint64_t id = 0;
  std::string extension = {};
  std::int64_t license_id = 0;
  std::optional<std::uint32_t> width = {};
  std::optional<double> ratio = {};
  std::optional<std::string> description = {};
  bool operator==(const Photo&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Photo;
// otherwise a failed comparison would print raw bytes.
void PrintTo(const Photo& p, std::ostream* os) {
  *os << "Photo{" << p.id << ", " << p.extension << ", " << p.license_id << ", "
      << (p.width ? std::to_string(*p.width) : "none") << ", "
      << (p.ratio ? std::to_string(*p.ratio) : "none") << ", " << p.description.value_or("none")
      << "}";
}

// The order here is the order of values in the array form: [7, "jpg"] fills id and extension.
// Presence::Optional lets a member be missing, while the reader decides about null: license_id may
// be left out but fails on null, because read_i64 refuses it, and width may be either. A new entry
// in the middle would shift the array rows below.
const std::array<Field<Photo>, 6> photo_fields = {
    field("id", &Photo::id, read_u64),
    field("extension", &Photo::extension, read_string),
    field("license_id", &Photo::license_id, read_i64, Presence::Optional),
    field("width", &Photo::width, read_opt_u32, Presence::Optional),
    field("ratio", &Photo::ratio, read_opt_f64, Presence::Optional),
    field("description", &Photo::description, read_opt_string, Presence::Optional),
};

// The record starts as defaults, and members found in the text overwrite it, so what the text
// leaves out keeps the value given here.
Result<Photo> read_photo(std::string_view text, Photo defaults = {}) {
  return read_record<Photo>(parse(text), photo_fields, std::move(defaults));
}

TEST(ReadRecord, ObjectAndArrayForms) {
  struct Row {
    const char* name;
    const char* text;
    std::optional<Photo> photo;  // none: the read fails
    const char* error = "";      // a part of the failure's message
  };
  const Photo full{.id = 7,
                   .extension = "jpg",
                   .license_id = -3,
                   .width = 640,
                   .ratio = 1.5,
                   .description = "sky"};
  // What a record looks like when just the two required members are given: license_id stays 0 and
  // the optionals stay empty.
  const Photo bare{.id = 7, .extension = "jpg"};
  // An unknown member may repeat, as "tags" does, but a known one may not. Seven values for the
  // six fields fail with the count found, and a short array is accepted as long as the values it
  // lacks belong to optional members.
  const Row rows[] = {
      {"every member",
       R"({"id": 7, "extension": "jpg", "license_id": -3, "width": 640, "ratio": 1.5,
           "description": "sky"})",
       full},
      {"any order, unknown members skipped whatever they hold",
       R"({"description": "sky", "tags": ["a", {"b": 1}], "ratio": 1.5, "width": 640,
           "license_id": -3, "tags": null, "extension": "jpg", "id": 7})",
       full},
      {"optional members missing or null", R"({"id": 7, "extension": "jpg", "width": null})", bare},
      {"an integer is a float", R"({"id": 7, "extension": "jpg", "ratio": 2})",
       Photo{.id = 7, .extension = "jpg", .ratio = 2.0}},
      {"null where the member is not nullable",
       R"({"id": 7, "extension": "jpg", "license_id": null})", std::nullopt, "license_id"},
      {"a known member twice", R"({"id": 7, "extension": "jpg", "id": 8})", std::nullopt,
       "duplicate member \"id\""},
      {"the first missing required member is named", R"({"width": 1})", std::nullopt,
       "missing member \"id\""},
      {"a fraction for an integer", R"({"id": 5.0, "extension": "jpg"})", std::nullopt, "id"},
      {"a text for an integer", R"({"id": "7", "extension": "jpg"})", std::nullopt, "id"},
      {"a negative unsigned", R"({"id": -1, "extension": "jpg"})", std::nullopt, "id"},
      {"too wide for 32 bits", R"({"id": 7, "extension": "jpg", "width": 4294967296})",
       std::nullopt, "width"},
      {"array with every value", R"([7, "jpg", -3, 640, 1.5, "sky"])", full},
      {"array with the required values only", R"([7, "jpg"])", bare},
      {"array with nulls for optional values", R"([7, "jpg", 0, null, null, null])", bare},
      {"array without a required value", R"([7])", std::nullopt, "missing member \"extension\""},
      {"array with more values than members", R"([7, "jpg", 0, null, null, null, 1])", std::nullopt,
       "invalid length 7"},
      {"array with null where not nullable", R"([7, "jpg", null])", std::nullopt, "license_id"},
      {"neither object nor array", R"("photo")", std::nullopt, "expected an object or an array"},
      {"null record", "null", std::nullopt, "expected an object or an array"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto read = read_photo(row.text);
    if (row.photo) {
      // A failed ASSERT leaves the whole test, so the rows after it do not run; it has to come
      // before the dereference below.
      ASSERT_TRUE(read.has_value()) << read.error().message;
      EXPECT_EQ(*read, *row.photo);
    } else {
      ASSERT_FALSE(read.has_value());
      EXPECT_NE(read.error().message.find(row.error), std::string::npos) << read.error().message;
    }
  }
}

TEST(ReadRecord, MissingMembersKeepTheGivenDefaults) {
  // The defaults differ from Photo's own initial values, so a reader that started from a fresh
  // Photo would be caught.
  const Photo defaults{.license_id = 5, .description = "default"};
  const auto object = read_photo(R"({"id": 1, "extension": "png"})", defaults);
  ASSERT_TRUE(object.has_value());
  EXPECT_EQ(*object,
            (Photo{.id = 1, .extension = "png", .license_id = 5, .description = "default"}));
  // The third value replaces license_id, 5 becoming 2, while the three positions after it are
  // absent and description keeps its default.
  const auto array = read_photo(R"([1, "png", 2])", defaults);
  ASSERT_TRUE(array.has_value());
  EXPECT_EQ(*array,
            (Photo{.id = 1, .extension = "png", .license_id = 2, .description = "default"}));
}

// The same Value is used in two ways: find_last answers with the later of two equal names, and
// read_record refuses the repetition.
TEST(ReadRecord, RepeatedMemberFailsARecordButAGenericLookUpTakesTheLast) {
  const Value reply = parse(R"({"id": 7, "extension": "jpg", "message": "a", "message": "b",
                               "extension": "png"})");
  const Value* message = reply.find_last("message");
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->as_string(), "b");
  EXPECT_EQ(reply.find_last("extension")->as_string(), "png");
  // The repeated "message" is not among photo_fields and is skipped, so the failure comes from
  // "extension" alone.
  const auto record = read_record<Photo>(reply, photo_fields);
  ASSERT_FALSE(record.has_value());
  EXPECT_NE(record.error().message.find("duplicate member \"extension\""), std::string::npos);
}

// One bad element fails the whole list, with no partial result. An empty array is a success with
// no elements, unlike an object or null, which are not lists at all.
TEST(ReadList, FailsOnTheFirstFailingElement) {
  const std::function<Result<std::uint64_t>(const Value&)> read = read_u64;
  EXPECT_EQ(*read_list(parse("[1, 2, 3]"), read), (std::vector<std::uint64_t>{1, 2, 3}));
  EXPECT_EQ(*read_list(parse("[]"), read), std::vector<std::uint64_t>{});
  EXPECT_FALSE(read_list(parse("[1, -2, 3]"), read).has_value());
  EXPECT_FALSE(read_list(parse("{}"), read).has_value());
  EXPECT_FALSE(read_list(parse("null"), read).has_value());
}

}  // namespace
}  // namespace lumora::json
