/*
 * Table-driven checks of the UTF-8 text helpers: lossy decoding, counting and cutting by scalar
 * value, white space, case mapping and ASCII comparison. Each table row holds an input with its
 * expected results, and one loop runs the functions over the rows under a trace that identifies
 * the failing one. Some expectations are derived instead of listed, such as validity from the
 * decoded text and the full trim from the two one-sided trims.
 */
#include "lumora/api/text/text.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace lumora::text {
namespace {

// An invalid run gives one replacement for each longest piece that could still begin a valid
// sequence. In the second row F1 80 80, E1 80 and C2 are three such pieces, so three replacements
// stand before "b". E0 cannot be followed by 80, so E0 80 AF gives three, one for each byte.
TEST(DecodeLossy, OneReplacementPerMaximalInvalidSubpart) {
  struct Row {
    const char* name;
    std::string bytes;
    std::string decoded;
  };
  const std::string r = "\uFFFD";
  const Row rows[] = {
      {"valid text unchanged", "a\u00e9\u20ac\U0001F600", "a\u00e9\u20ac\U0001F600"},
      {"truncated, lone lead and stray continuations",
       "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
       "a" + r + r + r + "b" + r + "c" + r + r + "d"},
      {"overlong two-byte form", "\xC0\xAF", r + r},
      {"overlong three-byte form", "\xE0\x80\xAF", r + r + r},
      {"encoded surrogate", "\xED\xA0\x80", r + r + r},
      {"above U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
      {"bytes never used", "\xF5\xFE\xFF", r + r + r},
      {"three-byte sequence cut at the end", "x\xE2\x82", "x" + r},
      {"four-byte sequence cut before a letter", "\xF0\x9F\x98y", r + "y"},
      {"a literal U+FFFD stays one", "\xEF\xBF\xBD", r},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(decode_lossy(row.bytes), row.decoded);
    // Text is valid exactly when decoding leaves it unchanged. A literal U+FFFD decodes to itself
    // and so counts as valid, though it equals the replacement.
    EXPECT_EQ(is_valid_utf8(row.bytes), row.bytes == row.decoded);
  }
}

TEST(FirstScalars, CountsScalarValuesNotBytes) {
  struct Row {
    std::string text;
    std::size_t count;
    std::string first;
    std::size_t total;
  };
  const Row rows[] = {
      {"h\u00e9llo", 2, "h\u00e9", 5},
      {"\U0001F600x", 1, "\U0001F600", 2},
      {"abc", 10, "abc", 3},
      {"abc", 0, "", 3},
      {"", 3, "", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(first_scalars(row.text, row.count), row.first);
    EXPECT_EQ(count_scalars(row.text), row.total);
  }
}

TEST(WhiteSpace, IsUnicodeWhiteSpaceNotIsspace) {
  for (const char32_t c : std::initializer_list<char32_t>{0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85,
                                                          0xA0, 0x1680, 0x2000, 0x2005, 0x200A,
                                                          0x2028, 0x2029, 0x202F, 0x205F, 0x3000}) {
    // The cast makes the trace print a plain number for the code point.
    SCOPED_TRACE(static_cast<unsigned>(c));
    EXPECT_TRUE(is_white_space(c));
  }
  // U+001C..U+001F count as space for some libraries; U+200B, U+180E and U+FEFF look blank.
  for (const char32_t c :
       std::initializer_list<char32_t>{0x1C, 0x1F, 0x200B, 0x180E, 0xFEFF, 0x2060, 'a', 0}) {
    SCOPED_TRACE(static_cast<unsigned>(c));
    EXPECT_FALSE(is_white_space(c));
  }
}

// The one-sided trims must leave the other end and the inside untouched, while splitting drops
// white space everywhere and never yields an empty piece.
TEST(WhiteSpace, TrimsAndSplitsOnTheUnicodeSet) {
  struct Row {
    const char* name;
    std::string text;
    std::string trimmed_start;
    std::string trimmed_end;
    std::vector<std::string> pieces;
  };
  const Row rows[] = {
      {"ideographic space and next line go",
       "\u3000\u0085 a b\u00A0\t",
       "a b\u00A0\t",
       "\u3000\u0085 a b",
       {"a", "b"}},
      {"zero width space stays",
       "\u200Bx\u200B",
       "\u200Bx\u200B",
       "\u200Bx\u200B",
       {"\u200Bx\u200B"}},
      {"runs give no empty pieces",
       "\u2003a\u3000\u3000b  c\u200Bd\n",
       "a\u3000\u3000b  c\u200Bd\n",
       "\u2003a\u3000\u3000b  c\u200Bd",
       {"a", "b", "c\u200Bd"}},
      {"only white space", " \u2028\u00A0 ", "", "", {}},
      {"empty", "", "", "", {}},
      {"invalid bytes are not white space", " \xFF ", "\xFF ", " \xFF", {"\xFF"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(trim_start(row.text), row.trimmed_start);
    EXPECT_EQ(trim_end(row.text), row.trimmed_end);
    EXPECT_EQ(trim(row.text), trim_end(row.trimmed_start));
    const std::vector<std::string_view> pieces = split_white_space(row.text);
    // The views are copied into strings so that they compare with the row's pieces.
    EXPECT_EQ(std::vector<std::string>(pieces.begin(), pieces.end()), row.pieces);
  }
}

// Full mappings can change the length: one sharp s becomes "SS". A capital sigma lowers to the
// final form only at the end of a word. Title words take the upper-case mapping of the first
// character, hence "SSig" and "FIne", and lower the rest. In the invalid-byte row "\xFF" is a
// literal of its own because the hex escape would otherwise take in the letters "Ab".
TEST(CaseMapping, UsesFullRootLocaleMappings) {
  struct Row {
    const char* name;
    std::string text;
    std::string lower;
    std::string upper;
    std::string title;
  };
  const Row rows[] = {
      {"sharp s grows", "\u00DFig", "\u00DFig", "SSIG", "SSig"},
      {"final sigma", "\u03A3\u0391\u03A3", "\u03C3\u03B1\u03C2", "\u03A3\u0391\u03A3",
       "\u03A3\u03B1\u03C2"},
      {"sigma inside and at the end of words", "\u039F\u0394\u03A5\u03A3\u03A3\u0395\u038E\u03A3",
       "\u03BF\u03B4\u03C5\u03C3\u03C3\u03B5\u03CD\u03C2",
       "\u039F\u0394\u03A5\u03A3\u03A3\u0395\u038E\u03A3",
       "\u039F\u03B4\u03C5\u03C3\u03C3\u03B5\u03CD\u03C2"},
      {"dotted capital I in the root locale", "\u0130", "i\u0307", "\u0130", "\u0130"},
      {"ligature", "\uFB01ne", "\uFB01ne", "FINE", "FIne"},
      {"words are split, trimmed and joined by one blank", " hELLO   wORLD ", " hello   world ",
       " HELLO   WORLD ", "Hello World"},
      {"licence label", "CREATIVE COMMONS ZERO", "creative commons zero", "CREATIVE COMMONS ZERO",
       "Creative Commons Zero"},
      {"invalid bytes decoded first",
       "\xFF"
       "Ab",
       "\uFFFD"
       "ab",
       "\uFFFD"
       "AB",
       "\uFFFD"
       "ab"},
      {"empty", "", "", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(to_lower(row.text), row.lower);
    EXPECT_EQ(to_upper(row.text), row.upper);
    EXPECT_EQ(to_title_words(row.text), row.title);
  }
}

// The bytes of '[' and '{' differ by 0x20, just as 'A' and 'a' do, so folding by that bit without
// checking for a letter would wrongly match them. The accented pair must stay unequal too.
TEST(EqualsAsciiCaseInsensitive, FoldsOnlyAsciiLetters) {
  struct Row {
    const char* a;
    const char* b;
    bool equal;
  };
  const Row rows[] = {
      {"RED", "red", true}, {"Red ", "red", false}, {"\u00C9", "\u00E9", false},
      {"a[", "A{", false},  {"", "", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.a) + " / " + row.b);
    EXPECT_EQ(equals_ascii_case_insensitive(row.a, row.b), row.equal);
  }
}

}  // namespace
}  // namespace lumora::text
