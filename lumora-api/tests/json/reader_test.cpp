/*
 * Runs parse_strict on texts written out or generated here and checks what it refuses, where it
 * says the fault lies, and what the resulting Value holds. The two nesting helpers build documents
 * of an exact depth, for the tests on either side of the depth limit. The budget test parses each
 * text twice, under a budget that fits and one that doesn't, and the last two tests look at
 * numbers, member order and look-ups.
 */
#include "lumora/api/json/reader.hpp"

#include <gtest/gtest.h>

#include <string>

namespace lumora::json {
namespace {

std::string nested_arrays(std::size_t levels) {
  return std::string(levels, '[') + std::string(levels, ']');
}

// Levels alternate between an object member "k" and an array, innermost holding 0.
std::string mixed_nesting(std::size_t levels) {
  // Opening parts are appended and closing ones put in front, so they mirror each other. Level 0
  // is an object: three levels give {"k":[{"k":0}]}. A pair of levels opens with 5 + 1 bytes.
  std::string open, close;
  for (std::size_t i = 0; i < levels; ++i) {
    open += i % 2 == 0 ? "{\"k\":" : "[";
    close.insert(0, i % 2 == 0 ? "}" : "]");
  }
  return open + "0" + close;
}

TEST(ParseStrict, RefusesWhatStrictJsonForbids) {
  struct Row {
    const char* name;
    std::string text;
    std::size_t offset;  // the byte the message must name
  };
  // Where a token is missing, the offset is the place where it was due: 7 for the lone high
  // surrogate, the closing quote, and 4, the end, for blank input. An overflowing number is named
  // by its first byte. With mixed nesting, 64 objects and 64 arrays open before level 129, so it
  // starts at byte 384. Texts with a NUL need an explicit length, or they would end there.
  const Row rows[] = {
      {"byte-order mark", "\xEF\xBB\xBF{}", 0},
      {"second value after the document", "{} {}", 3},
      {"stray comma after the document", "{},", 2},
      {"trailing comma in an array", "[1,]", 3},
      {"trailing comma in an object", "{\"a\": 1,}", 8},
      {"line comment", "// note\n{}", 0},
      {"block comment after the value", "{} /* note */", 3},
      {"lone high surrogate escape", "\"\\ud800\"", 7},
      {"lone low surrogate escape", "\"\\udc00x\"", 6},
      {"raw control character in a text", "\"a\x01\"", 2},
      {"raw line feed in a text", "[\"a\nb\"]", 3},
      {"invalid UTF-8 in a text", "\"\xFF\"", 1},
      {"number that overflows a double", "[1e400]", 1},
      {"negative number that overflows a double", "-1e400", 0},
      {"129 levels of nesting", nested_arrays(129), 128},
      {"129 levels mixing objects and arrays", mixed_nesting(129), 5 * 64 + 64},
      {"empty input", "", 0},
      {"blank input", " \n\t\r", 4},
      {"leading zero", "01", 1},
      {"single-quoted text", "'a'", 0},
      {"bare word", "NaN", 0},
      {"raw NUL after a value", std::string("1\0x", 3), 1},
      {"raw NUL after a whole document", std::string("{\"integration_token\":\"t\"}\0<html>", 32),
       25},
      {"raw NUL inside a text", std::string("[\"a\0b\"]", 7), 3},
      {"raw NUL alone", std::string(1, '\0'), 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto parsed = parse_strict(row.text);
    ASSERT_FALSE(parsed.has_value());
    EXPECT_NE(parsed.error().message.find("at byte " + std::to_string(row.offset)),
              std::string::npos)
        << parsed.error().message;
  }
}

TEST(ParseStrict, NestingStopsAtTheLimitWithoutExhaustingTheStack) {
  EXPECT_TRUE(parse_strict(nested_arrays(max_depth)).has_value());
  EXPECT_TRUE(parse_strict(mixed_nesting(max_depth)).has_value());

  // Far deeper than any stack would take if either side recursed.
  const auto hostile = parse_strict(std::string(1'000'000, '['));
  ASSERT_FALSE(hostile.has_value());
  EXPECT_NE(hostile.error().message.find("at byte 128"), std::string::npos);
}

// The budget is what the document holds in memory: a value is some tens of bytes wherever it
// is, and a long string, name or number literal its own length besides.
TEST(ParseStrict, ABudgetOfBytesBoundsWhatTheDocumentHolds) {
  const std::string mebibyte(1 << 20, 'x');
  std::string small_values = "[0";
  for (int i = 1; i < 100'000; ++i) small_values += ",0";
  small_values += "]";
  std::string small_members = "{\"\":0";
  for (int i = 1; i < 100'000; ++i) small_members += ",\"\":0";
  small_members += "}";
  std::string nested;
  // 1000 runs of 100 arrays make 100,000, and with the outer array they are 101 deep, within the
  // depth limit. The closing 0 follows the last comma.
  for (int i = 0; i < 1000; ++i) nested += std::string(100, '[') + std::string(100, ']') + ",";
  nested = "[" + nested + "0]";
  struct Row {
    const char* name;
    std::string text;
    std::size_t fits;       // a budget that takes it
    std::size_t too_small;  // one that does not
  };
  // The two budgets bracket the cost loosely: for 100,000 small values, 16 MiB allows about 167
  // bytes each and 4 MiB about 41, though their text is only 200,001 bytes. For the long texts 1
  // MiB is too small because the characters alone use it up.
  const Row rows[] = {
      {"100,000 small values", small_values, 16 << 20, 4 << 20},
      {"100,000 small members", small_members, 24 << 20, 8 << 20},
      {"100,000 nested arrays", nested, 24 << 20, 6 << 20},
      {"a string of 1 MiB", "\"" + mebibyte + "\"", 2 << 20, 1 << 20},
      {"a member name of 1 MiB", "{\"" + mebibyte + "\":0}", 2 << 20, 1 << 20},
      {"a number of 1 MiB of digits", "0." + std::string(1 << 20, '1'), 2 << 20, 1 << 20},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(parse_strict(row.text, DocumentBudget{.bytes = row.fits}).has_value());
    const auto over = parse_strict(row.text, DocumentBudget{.bytes = row.too_small});
    ASSERT_FALSE(over.has_value());
    EXPECT_EQ(over.error().message, "invalid JSON: the document would hold more than " +
                                        std::to_string(row.too_small) + " bytes");
  }
}

TEST(ParseStrict, NumbersKeepTheKindOfTheirLiteral) {
  using Kind = Number::Kind;
  struct Row {
    const char* text;
    Kind kind;
    std::uint64_t unsigned_value;
    std::int64_t negative_value;
    double float_value;
    bool integer_literal;
  };
  // The kind follows from spelling and range: a fraction or exponent makes a Float even for 30,
  // and so does an integer past 18446744073709551615 or below INT64_MIN. is_integer_literal looks
  // at the spelling alone and stays true for those two. float_value is set for every kind, while
  // the integer fields not in use are 0.
  const Row rows[] = {
      {"30", Kind::Unsigned, 30, 0, 30.0, true},
      {"-7", Kind::Negative, 0, -7, -7.0, true},
      {"30.0", Kind::Float, 0, 0, 30.0, false},
      {"3e1", Kind::Float, 0, 0, 30.0, false},
      {"3E+1", Kind::Float, 0, 0, 30.0, false},
      {"18446744073709551615", Kind::Unsigned, 18446744073709551615u, 0, 18446744073709551615.0,
       true},
      {"18446744073709551616", Kind::Float, 0, 0, 18446744073709551616.0, true},
      {"-9223372036854775808", Kind::Negative, 0, INT64_MIN, -9223372036854775808.0, true},
      {"-9223372036854775809", Kind::Float, 0, 0, -9223372036854775809.0, true},
      {"-0", Kind::Unsigned, 0, 0, -0.0, true},
      {"0.1", Kind::Float, 0, 0, 0.1, false},
      {"1e-400", Kind::Float, 0, 0, 0.0, false},  // underflow is not overflow
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const auto parsed = parse_strict(row.text);
    ASSERT_TRUE(parsed.has_value()) << parsed.error().message;
    ASSERT_TRUE(parsed->is_number());
    const Number& number = parsed->as_number();
    EXPECT_EQ(number.kind, row.kind);
    EXPECT_EQ(number.unsigned_value, row.unsigned_value);
    EXPECT_EQ(number.negative_value, row.negative_value);
    EXPECT_EQ(number.float_value, row.float_value);
    EXPECT_EQ(number.text, row.text);
    EXPECT_EQ(number.is_integer_literal(), row.integer_literal);
  }
}

TEST(ParseStrict, KeepsMemberOrderRepeatsAndResolvedEscapes) {
  const auto parsed = parse_strict(
      " {\"b\": [true, false, null], \"a\": \"\\u00e9\\n\\ud83d\\ude00\\/\", "
      "\"b\": {}}\r\n\t ");
  ASSERT_TRUE(parsed.has_value()) << parsed.error().message;
  const Value expected = Value::object({
      {"b", Value::array({Value::boolean(true), Value::boolean(false), Value{}})},
      {"a", Value::string("\u00e9\n\U0001F600/")},
      {"b", Value::object({})},
  });
  EXPECT_EQ(*parsed, expected);
  // Generic look-ups take the last of repeated members.
  EXPECT_EQ(*parsed->find_last("b"), Value::object({}));
  // A missing name and a value that is no object both give a null pointer, so callers need no type
  // check first.
  EXPECT_EQ(parsed->find_last("c"), nullptr);
  EXPECT_EQ(Value::string("x").find_last("b"), nullptr);
}

}  // namespace
}  // namespace lumora::json
