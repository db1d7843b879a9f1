/*
 * Pins the exact text that the JSON writer produces, from single numbers and quoted strings up to
 * an indented document. The number tests also read the text back and expect the same value, so the
 * short forms lose nothing. The Writer tests make calls in document order, a key before its value
 * and an end for each begin, and compare the collected text. A path that cannot be written has to
 * leave that text as it was.
 */
#include "lumora/api/json/writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace lumora::json {
namespace {

// JSON has no spelling for NaN or the infinities, so the formatters are expected to give null for
// them.
constexpr double nan64 = std::numeric_limits<double>::quiet_NaN();
constexpr double inf64 = std::numeric_limits<double>::infinity();
constexpr float nan32 = std::numeric_limits<float>::quiet_NaN();
constexpr float inf32 = std::numeric_limits<float>::infinity();

TEST(FormatF64, ShortestFormPlainFromTenToTheMinusFiveBelowTenToTheSixteen) {
  struct Row {
    double value;
    const char* text;
  };
  // The rows meet both switches of notation: 0.00001 is plain and 0.000001 becomes 1e-6, while
  // 9999999999999998.0, the last double below 10^16, is plain and 1e16 becomes 1e+16. Whole plain
  // numbers keep a ".0", and positive exponents carry a plus sign. 12345678901234567 is not a
  // double; it rounds to the neighbour ending in 8.
  const Row rows[] = {
      {1.5, "1.5"},
      {2.0, "2.0"},
      {0.00001, "0.00001"},
      {0.000012345, "0.000012345"},
      {0.000001, "1e-6"},
      {1e15, "1000000000000000.0"},
      {9999999999999998.0, "9999999999999998.0"},
      {1e16, "1e+16"},
      {1.5e16, "1.5e+16"},
      {12345678901234567.0, "1.2345678901234568e+16"},
      {12345678.25, "12345678.25"},
      {0.1, "0.1"},
      {-3.25, "-3.25"},
      {-1e-7, "-1e-7"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {nan64, "null"},
      {inf64, "null"},
      {-inf64, "null"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const std::string text = format_f64(row.value);
    EXPECT_EQ(text, row.text);
    // The null rows have no number to read back, and NaN would not even equal itself.
    if (std::isfinite(row.value)) {
      const double back = std::strtod(text.c_str(), nullptr);
      EXPECT_EQ(back, row.value);
      // 0.0 and -0.0 compare equal, so a lost minus sign shows up only here.
      EXPECT_EQ(std::signbit(back), std::signbit(row.value));
    }
  }
}

TEST(FormatF32, ShortestFormPlainFromTenToTheMinusSixBelowTenToTheThirteen) {
  struct Row {
    float value;
    const char* text;
  };
  // The limits differ from those for doubles: 0.000001 is still plain here, and 1e13 already takes
  // an exponent. Floats near 9999999000000 lie 1048576 apart, so the zeros after the sevens of
  // digits are padding: the shortest digits that find the float again, not its exact value.
  const Row rows[] = {
      {960.0f, "960.0"},
      {0.0f, "0.0"},
      {-0.0f, "-0.0"},
      {100.5f, "100.5"},
      {-1920.0f, "-1920.0"},
      {0.1f, "0.1"},  // the float's own shortest digits, not the double's
      {0.000001f, "0.000001"},
      {1.5e-7f, "1.5e-7"},
      {9999999000000.0f, "9999999000000.0"},
      {1e13f, "1e+13"},
      {1e20f, "1e+20"},
      {16777216.0f, "16777216.0"},
      {3.4028235e38f, "3.4028235e+38"},
      {nan32, "null"},
      {inf32, "null"},
      {-inf32, "null"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const std::string text = format_f32(row.value);
    EXPECT_EQ(text, row.text);
    if (std::isfinite(row.value)) {
      // strtof rounds straight to float; reading a double first could round twice.
      EXPECT_EQ(std::strtof(text.c_str(), nullptr), row.value);
    }
  }
}

TEST(Quote, EscapesOnlyQuoteBackslashAndControlCharacters) {
  struct Row {
    const char* name;
    std::string text;
    std::string quoted;
  };
  const Row rows[] = {
      {"quote and backslash", "a\"b\\c", R"("a\"b\\c")"},
      {"named control escapes", "\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {"other controls in lower-case hex", std::string("\x00\x01\x0b\x1f", 4),
       R"("\u0000\u0001\u000b\u001f")"},
      {"solidus, DEL and non-ASCII as they are", "/\x7f\u00e9\U0001F600",
       "\"/\x7f\u00e9\U0001F600\""},
      {"empty", "", R"("")"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(quote(row.text), row.quoted);
  }
}

// No call here writes a comma, line break or indent: the writer derives them from the open
// containers, two spaces for each level. Empty containers stay on one line, as [] and {}, also
// when nested.
TEST(Writer, LaysOutNestedDocumentsByteForByte) {
  Writer w;
  w.begin_object();
  w.key("download_folder");
  w.null();
  w.key("theme");
  w.string("dark");
  w.key("window");
  w.begin_object();
  w.key("x");
  w.f32(-1920.0f);
  w.key("width");
  w.f32(960.0f);
  w.end_object();
  w.key("recent_searches");
  w.begin_array();
  w.end_array();
  w.key("saved_searches");
  w.begin_array();
  w.begin_object();
  w.key("query");
  w.string("sky");
  w.key("source_id");
  // The largest u64 has to come out digit for digit; on the way through a double it would end in
  // 616.
  w.u64(18446744073709551615u);
  w.end_object();
  w.begin_array();
  w.i64(-3);
  w.boolean(true);
  w.f64(0.5);
  w.end_array();
  w.begin_object();
  w.end_object();
  w.end_array();
  w.end_object();
  EXPECT_EQ(w.text(),
            "{\n"
            "  \"download_folder\": null,\n"
            "  \"theme\": \"dark\",\n"
            "  \"window\": {\n"
            "    \"x\": -1920.0,\n"
            "    \"width\": 960.0\n"
            "  },\n"
            "  \"recent_searches\": [],\n"
            "  \"saved_searches\": [\n"
            "    {\n"
            "      \"query\": \"sky\",\n"
            "      \"source_id\": 18446744073709551615\n"
            "    },\n"
            "    [\n"
            "      -3,\n"
            "      true,\n"
            "      0.5\n"
            "    ],\n"
            "    {}\n"
            "  ]\n"
            "}");
}

TEST(Writer, TopLevelScalarsAndEmptyContainers) {
  Writer scalar;
  scalar.f64(nan64);
  // A scalar may stand at the top level without a container, and it gets no line break.
  EXPECT_EQ(scalar.take(), "null");

  Writer array;
  array.begin_array();
  array.end_array();
  EXPECT_EQ(array.text(), "[]");

  Writer object;
  object.begin_object();
  // Keys go through the same escaping as values, so the tab becomes \t.
  object.key("a\tb");
  object.string("\u00e9");
  object.end_object();
  EXPECT_EQ(object.text(), "{\n  \"a\\tb\": \"\u00e9\"\n}");
}

TEST(Writer, PathMustBeValidUtf8) {
  Writer good;
  good.begin_array();
  ASSERT_TRUE(good.path("/home/ann/Pictures/\u00e9t\u00e9 \"1\".jpg").has_value());
  good.end_array();
  EXPECT_EQ(good.text(), "[\n  \"/home/ann/Pictures/\u00e9t\u00e9 \\\"1\\\".jpg\"\n]");

  Writer bad;
  bad.begin_array();
  // The text is kept to show that the failed call adds nothing, not even the indent or a comma for
  // the element that never came.
  const std::string before = bad.text();
  // The bytes FF and FE do not occur in UTF-8, though a Linux file name may hold them.
  const auto written = bad.path(std::filesystem::path("/tmp/\xFF\xFE.jpg"));
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().message, "path contains invalid UTF-8 characters");
  EXPECT_EQ(written.error().message, invalid_path_message);
  EXPECT_EQ(bad.text(), before);
}

}  // namespace
}  // namespace lumora::json
