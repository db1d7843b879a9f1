/*
 * Checks the helpers that turn an item record into what a user sees or saves: the preferred
 * address, the aspect ratio, tags, a download file name and a credit line. Small builders make a
 * plain item, source or author, and each table row then overrides just the fields under test. The
 * credit tests join several rules, since a credit draws on the preferred address, the licence
 * label and its title-cased form, and the last test follows one item through to the finished line.
 */
#include "lumora/core/records/item_helpers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include <vector>
#include "lumora/api/text/text.hpp"

namespace lumora {
namespace {

using std::nullopt;
using Strings = std::vector<std::string>;

// The full URL here is the fallback that the address and credit tests expect whenever an item has
// no usable link, so changing it changes their expected values too.
Item photo(std::uint64_t id = 123) {
  Item item;
  item.id = id;
  item.extension = "jpg";
  item.preview_url = "https://cdn.example.org/p/123.jpg";
  item.full_url = "https://cdn.example.org/f/123.jpg";
  return item;
}

Source source_titled(std::string title) {
  Source source;
  source.id = 9;
  source.title = std::move(title);
  return source;
}

// Takes an optional so that a test can build an author that is present but has no name, which
// differs from an item without an author.
Author author_named(std::optional<std::string> name) {
  Author author;
  author.name = std::move(name);
  return author;
}

TEST(ItemPreferredUrl, TakesTheLinkOnlyWhenItMentionsHttp) {
  struct Row {
    const char* name;
    std::optional<std::string> link;
    std::string expected;
  };
  const Row rows[] = {
      {"absolute link", "https://site.example/photo/1", "https://site.example/photo/1"},
      {"http only in the middle counts", "site.example/?u=http", "site.example/?u=http"},
      {"bare host name", "site.example/photo/1", "https://cdn.example.org/f/123.jpg"},
      {"upper-case scheme does not count", "HTTPS://site.example",
       "https://cdn.example.org/f/123.jpg"},
      {"absent link", nullopt, "https://cdn.example.org/f/123.jpg"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Item item = photo();
    item.link = row.link;
    EXPECT_EQ(item_preferred_url(item), row.expected);
  }
}

TEST(ItemFullUrlIsFileShare, LooksAtTheFullUrlOnly) {
  struct Row {
    const char* name;
    std::string full_url;
    std::optional<std::string> link;
    bool expected;
  };
  // Built from file_share_host, so the row follows the constant if the host changes.
  const std::string share = "https://" + std::string(file_share_host) + "/uc?id=abc";
  // The second row puts the share address in the link, which the preferred-address rule would
  // pick; the expected false shows that this check does not go through that rule.
  const Row rows[] = {
      {"full url on the share host", share, nullopt, true},
      {"only the link mentions the host", "https://cdn.example.org/f.jpg", share, false},
      {"plain photo", "https://cdn.example.org/f.jpg", nullopt, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Item item = photo();
    item.full_url = row.full_url;
    item.link = row.link;
    EXPECT_EQ(item_full_url_is_file_share(item), row.expected);
  }
}

TEST(ItemAspectRatio, PrefersAPositiveRatioThenTheDimensions) {
  struct Row {
    const char* name;
    std::optional<double> ratio;
    std::optional<std::uint32_t> width;
    std::optional<std::uint32_t> height;
    std::optional<double> expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A ratio counts only when it is greater than 0, a comparison that NaN fails as well. The
  // fallback is width / height, 300 / 200 = 1.5, and needs both values to be above 0, so a
  // division by zero cannot yield an infinite ratio.
  const Row rows[] = {
      {"ratio given", 1.5, 10, 10, 1.5},
      {"ratio 0 with width and height", 0.0, 300, 200, 1.5},
      {"NaN ratio falls back to the dimensions", nan, 200, 400, 0.5},
      {"negative ratio and width 0", -1.0, 0, 200, nullopt},
      {"width without height", nullopt, 300, nullopt, nullopt},
      {"height 0", nullopt, 300, 0, nullopt},
      {"nothing", nullopt, nullopt, nullopt, nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Item item = photo();
    item.preview_ratio = row.ratio;
    item.preview_width = row.width;
    item.preview_height = row.height;
    // Exact comparison of doubles works here because 1.5 and 0.5 have exact binary forms; a row
    // with a ratio such as 1 / 3 would need more care.
    EXPECT_EQ(item_aspect_ratio(item), row.expected);
  }
}

TEST(ItemTags, SplitsAtWhiteSpaceAndCommasAndDropsCaseInsensitiveRepeats) {
  struct Row {
    const char* name;
    std::optional<std::string> description;
    Strings expected;
  };
  // The first spelling of a tag is the one kept, so "SEA" stays and the later "sea" goes. Words
  // are compared in lower case, not case-folded: "STRASSE" becomes "strasse", which differs from
  // "straße", so both stay. "ΟΔΟΣ" lower-cases with a final sigma and therefore equals "οδος".
  const Row rows[] = {
      {"repeats in other cases", "Sky, sky  SEA,,sea tree", {"Sky", "SEA", "tree"}},
      {"only blanks and commas", " ,, , \t", {}},
      {"no description", nullopt, {}},
      {"unicode white space and full lower-casing",
       "STRASSE\u3000straße,\u00a0Straße ÉTÉ été",
       {"STRASSE", "straße", "ÉTÉ"}},
      {"final sigma is the same word", "ΟΔΟΣ οδος", {"ΟΔΟΣ"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Item item = photo();
    item.description = row.description;
    EXPECT_EQ(item_tags(item), row.expected);
  }
}

TEST(DownloadFileName, IsTheIdADotAndASafeExtension) {
  struct Row {
    const char* name;
    std::uint64_t id;
    std::string extension;
    std::string expected;
  };
  // Each replaced character becomes one underscore, whatever its length in bytes: U+0080 takes two
  // bytes in UTF-8 yet gives a single "_". Dots are left alone, so "/../x\y" turns into "_.._x_y",
  // which has no separator left to split at. With id 5 the prefix "5." takes 2 bytes, so 248 bytes
  // of extension fill a name of 250. After 247 bytes just one is left, too few for "é", which is
  // dropped whole.
  const Row rows[] = {
      {"plain", 123, "jpg", "123.jpg"},
      {"empty extension", 123, "", "123."},
      {"largest id", 18446744073709551615u, "png", "18446744073709551615.png"},
      {"separators", 5, "/../x\\y", "5._.._x_y"},
      {"NUL and control characters", 5, std::string("a\0b\n\x7f", 5), "5.a_b__"},
      {"non-ASCII kept", 5, "jpé", "5.jpé"},
      {"C1 controls", 5, "a\u0080b\u009f", "5.a_b_"},
      {"just past C1 kept", 5, "\u00a0\u007e", "5.\u00a0~"},
      {"right-to-left override", 5, "gpj\u202Eexe", "5.gpj_exe"},
      {"every bidirectional control", 5,
       "\u202A\u202B\u202C\u202D\u202E\u2066\u2067\u2068\u2069\u200E\u200F\u061C",
       "5.____________"},
      {"neighbours of the bidirectional controls kept", 5, "\u2027\u202F\u2065\u206A\u200D",
       "5.\u2027\u202F\u2065\u206A\u200D"},
      {"line and paragraph separators", 5, "jp\u2028g\u2029", "5.jp_g_"},
      {"long ASCII extension cut to the bound", 5, std::string(300, 'e'),
       "5." + std::string(248, 'e')},
      {"extension of exactly the bound kept", 5, std::string(248, 'e'),
       "5." + std::string(248, 'e')},
      {"a two-byte character across the bound is left out whole", 5, std::string(247, 'e') + "é",
       "5." + std::string(247, 'e')},
      {"a four-byte character across the bound is left out whole", 5,
       std::string(246, 'e') + "\U0001F600", "5." + std::string(246, 'e')},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Item item = photo(row.id);
    item.extension = row.extension;
    // Kept in a variable because the checks below look at the name as a whole, beyond the exact
    // text of the row.
    const std::string name = download_file_name(item);
    EXPECT_EQ(name, row.expected);
    // Joined to a folder, the name stays one component inside it.
    const std::filesystem::path joined = std::filesystem::path("/downloads") / name;
    // A separator that survived in the extension would move part of the name into the parent path,
    // and this comparison would fail.
    EXPECT_EQ(joined.parent_path(), "/downloads");
    EXPECT_EQ(joined.filename(), name);
    // Room is kept for the 5 bytes of ".part", so the name itself may have at most 250 bytes for
    // the longer form to stay within 255.
    EXPECT_LE(name.size() + std::string_view(".part").size(), 255u);
    EXPECT_TRUE(text::is_valid_utf8(name));
  }
}

// To avoid cutting a character in half, the cut steps back over continuation bytes. In a long run
// of them, stepping back without a limit would reach the id, so these rows fix how far it may go.
TEST(DownloadFileName, NeverCutsIntoTheIdWhenTheExtensionIsNotUtf8) {
  struct Row {
    const char* name;
    std::string extension;
    std::size_t size;
  };
  // In the first two rows no whole character ends near the bound, so the name is cut at the bound
  // itself. In the third, "5." and 247 stray bytes make 249, the three-byte character would end at
  // 252, and it is left out, one byte short of the bound.
  const Row rows[] = {
      {"only continuation bytes", std::string(300, '\x80'), max_download_name_bytes},
      {"a lead byte far back, then continuation bytes", "\xE2" + std::string(300, '\xBF'),
       max_download_name_bytes},
      {"stray bytes, then a character across the bound", std::string(247, '\x80') + "\xE2\x82\xAC",
       max_download_name_bytes - 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Item item = photo(5);
    item.extension = row.extension;
    const std::string name = download_file_name(item);
    // Shows just the first 8 bytes on failure, since the name is long and not valid UTF-8.
    // Validity is not checked in this test, because the input is already broken.
    EXPECT_TRUE(name.starts_with("5.")) << name.substr(0, 8);
    EXPECT_EQ(name.size(), row.size);
  }
}

TEST(LicenseLabel, MapsTheIdToAnUpperCaseLabel) {
  struct Row {
    std::int64_t id;
    std::optional<std::string> expected;
  };
  // Ids above 2 share the custom label, and 0 or less gives none. The smallest 64-bit value is
  // included because negating it or subtracting from it would overflow.
  const Row rows[] = {
      {0, nullopt},
      {1, "CREATIVE COMMONS ZERO"},
      {2, "PUBLIC DOMAIN"},
      {3, "CUSTOM LICENSE"},
      {7, "CUSTOM LICENSE"},
      {-1, nullopt},
      {std::numeric_limits<std::int64_t>::min(), nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    EXPECT_EQ(license_label(row.id), row.expected);
  }
}

TEST(TitleCaseWords, UpperCasesTheFirstCharacterAndLowerCasesTheRest) {
  struct Row {
    const char* text;
    Strings expected;
  };
  // Upper-casing may lengthen the text: "ß" becomes "SS", so "ßig" gives "SSig" and not "Ssig".
  // Code that overwrites the first character in place would fail here.
  const Row rows[] = {
      {" hELLO   wORLD ", {"Hello", "World"}},
      {"ßig", {"SSig"}},
      {"CREATIVE COMMONS ZERO", {"Creative", "Commons", "Zero"}},
      {"éCOLE\u3000x", {"École", "X"}},
      {"", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(title_case_words(row.text), row.expected);
  }
}

TEST(BuildItemCredit, TrimsNamesAndFallsBackToTheHost) {
  struct Row {
    const char* name;
    std::optional<std::string> author_name;
    std::optional<Source> source;
    std::optional<std::string> link;
    std::int64_t license_id;
    ItemCredit expected;
  };
  const std::string full = "https://cdn.example.org/f/123.jpg";
  const Row rows[] = {
      {"author, source and licence",
       "  Ann Lee ",
       source_titled(" Site "),
       "https://www.site.example/p/1",
       2,
       {"https://www.site.example/p/1", "Ann Lee", "Site", "Public Domain"}},
      {"blank author, blank title falls back to the host without www.",
       " \t ",
       source_titled("   "),
       "https://www.site.example:8080/p?x#y",
       1,
       {"https://www.site.example:8080/p?x#y", nullopt, "site.example:8080",
        "Creative Commons Zero"}},
      {"no source: user name kept, cut at the query",
       nullopt,
       nullopt,
       "http://me@www.site.example?q=1",
       7,
       {"http://me@www.site.example?q=1", nullopt, "me@www.site.example", "Custom License"}},
      {"host exactly www.",
       nullopt,
       nullopt,
       "https://www./p",
       0,
       {"https://www./p", nullopt, nullopt, nullopt}},
      {"no :// in the preferred url",
       nullopt,
       nullopt,
       "site.example/http",
       -1,
       {"site.example/http", nullopt, nullopt, nullopt}},
      {"no link: the host of the full url",
       nullopt,
       nullopt,
       nullopt,
       0,
       {full, nullopt, "cdn.example.org", nullopt}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Item item = photo();
    item.link = row.link;
    item.license_id = row.license_id;
    // Without a name in the row the item gets no author at all; the case of an author lacking a
    // name has its own test below.
    if (row.author_name) item.author = author_named(row.author_name);
    EXPECT_EQ(build_item_credit(item, row.source), row.expected);
  }
}

// An id and a page address do not stand in for a missing name, so the credit leaves the author
// out.
TEST(BuildItemCredit, AuthorWithoutNameGivesNoAuthor) {
  Item item = photo();
  item.author = author_named(nullopt);
  item.author->id = 4;
  item.author->page_url = "https://site.example/u/4";
  EXPECT_EQ(build_item_credit(item, nullopt).author, nullopt);
}

TEST(FormatCreditLine, JoinsThePresentPieces) {
  struct Row {
    const char* name;
    ItemCredit credit;
    std::string expected;
  };
  // The word before the source depends on the author: "on" follows a name, "from" is used without
  // one. The licence goes in brackets after both, and the address closes the line even when it is
  // the only piece.
  const Row rows[] = {
      {"author and source", {"U", "Ann", "Site", nullopt}, "Photo by Ann on Site \u2014 U"},
      {"source without author", {"U", nullopt, "Site", nullopt}, "Photo from Site \u2014 U"},
      {"url only", {"U", nullopt, nullopt, nullopt}, "Photo \u2014 U"},
      {"licence only", {"U", nullopt, nullopt, "Public Domain"}, "Photo (Public Domain) \u2014 U"},
      {"everything",
       {"U", "Ann", "Site", "Creative Commons Zero"},
       "Photo by Ann on Site (Creative Commons Zero) \u2014 U"},
      {"author and licence",
       {"U", "Ann", nullopt, "Custom License"},
       "Photo by Ann (Custom License) \u2014 U"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(format_credit_line(row.credit), row.expected);
  }
}

TEST(FormatCreditLine, ReadsAnItemEndToEnd) {
  Item item = photo();
  item.link = "https://www.site.example/p/1";
  item.license_id = 1;
  item.author = author_named(" Ann ");
  EXPECT_EQ(format_credit_line(build_item_credit(item, nullopt)),
            "Photo by Ann on site.example (Creative Commons Zero) \u2014 "
            "https://www.site.example/p/1");
}

}  // namespace
}  // namespace lumora
