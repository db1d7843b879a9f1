/*
 * Checks the two documents made for a moodboard: build_board_html gives a web page and
 * build_board_credits a plain text list, both from a title and a run of BoardPhoto values. Golden
 * texts fix the overall shape, and tables then probe file names, links, captions and characters
 * that could break a line or reorder it. The same credit line appears in both documents, escaped
 * in the page and bare in the text. The last test covers the escaping helpers themselves.
 */
#include "lumora/core/moodboard/documents.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumora {
namespace {

// Must match the built page byte for byte, style rules included. {title} stands in two places, the
// title element and the heading.
const char* const page_head = R"(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>{title}</title>
<style>
body{margin:0;padding:32px;background:#f4f4f4;color:#323335;font:14px/1.5 -apple-system,Helvetica,Arial,sans-serif}
h1{font-size:24px;margin:0 0 24px}
.board{columns:3 320px;column-gap:16px}
figure{break-inside:avoid;margin:0 0 16px;background:#fff;border-radius:4px;overflow:hidden;box-shadow:0 1px 3px rgba(0,0,0,.12)}
img{display:block;width:100%;height:auto}
figcaption{padding:8px 10px;font-size:11px;color:#73767b}
figcaption a{color:inherit;text-decoration:none} figcaption a:hover{text-decoration:underline}
footer{margin-top:24px;font-size:11px;color:#97989e}
</style>
</head>
<body>
<h1>{title}</h1>
<div class="board">
)";

// Puts the expected page together. Title and tiles must arrive already escaped, so that the
// expectation does not lean on the code under test.
std::string page(const std::string& title, const std::string& tiles, const std::string& count) {
  std::string head = page_head;
  // Searches from the start each time and swaps out the 7 characters of "{title}". It ends only if
  // the title does not itself contain that text.
  for (std::size_t at; (at = head.find("{title}")) != std::string::npos;) {
    head.replace(at, 7, title);
  }
  return head + tiles + "</div>\n<footer>" + count +
         " photos \u00b7 credits in credits.txt \u00b7 made with Lumora</footer>\n"
         "</body>\n</html>\n";
}

// Has characters that HTML must escape, so the page and the text file are expected to show it
// differently.
const std::string title = "Tom & Jerry <best>";

// The first photo has a full credit. The second lacks author and licence and has a link that is
// not a web address, which leads to the "Photo from" wording and a dead link.
std::vector<BoardPhoto> two_photos() {
  return {
      {.file_name = "11.jpg",
       .credit = {.url = "https://example.org/p/11?a=1&b=2",
                  .author = "Ann \"Red\" O'Neil",
                  .source = "Site",
                  .license = "Creative Commons Zero"}},
      {.file_name = "12.png",
       .credit =
           {.url = "javascript:alert(1)", .author = {}, .source = "Pics & Co", .license = {}}},
  };
}

TEST(BoardHtml, GoldenPages) {
  // For the second photo the href becomes "#", yet its address still shows as text. The apostrophe
  // in the name stays as it is, since attributes here are in double quotes.
  const std::string tiles =
      "<figure><img src=\"11.jpg\" alt=\"Ann &quot;Red&quot; O'Neil on Site\"><figcaption>"
      "<a href=\"https://example.org/p/11?a=1&amp;b=2\">Photo by Ann &quot;Red&quot; O'Neil on "
      "Site (Creative Commons Zero) \u2014 https://example.org/p/11?a=1&amp;b=2</a></figcaption>"
      "</figure>\n"
      "<figure><img src=\"12.png\" alt=\"Pics &amp; Co\"><figcaption><a href=\"#\">Photo from "
      "Pics &amp; Co \u2014 javascript:alert(1)</a></figcaption></figure>\n";
  EXPECT_EQ(build_board_html(title, two_photos()),
            page("Tom &amp; Jerry &lt;best&gt;", tiles, "2"));
  EXPECT_EQ(build_board_html("Empty", {}), page("Empty", "", "0"));
}

// What a browser loads for an img src: the attribute's entities read, then its percent-escapes;
// the part from a '#' or '?' on is no part of the path.
std::string loaded_path(std::string_view html) {
  const std::string_view open = "<img src=\"";
  // Takes the first image only and expects the page to have one; a failed find is not handled.
  const std::size_t from = html.find(open) + open.size();
  std::string attribute(html.substr(from, html.find('"', from) - from));
  // "&amp;" comes last on purpose. Read first, it would turn "&amp;lt;" into "&lt;" and then into
  // "<", which is one decoding too many.
  for (const auto& [entity, text] :
       {std::pair{"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}}) {
    // The search goes on one past the replaced spot, so an ampersand just produced is not read
    // again as the start of another entity.
    for (std::size_t at = attribute.find(entity); at != std::string::npos;
         at = attribute.find(entity, at + 1)) {
      attribute.replace(at, std::string_view(entity).size(), text);
    }
  }
  // The cut comes before percent-escapes are read, so a '#' written as %23 stays in the name while
  // a bare one ends it.
  attribute = attribute.substr(0, attribute.find_first_of("#?"));
  std::string path;
  for (std::size_t i = 0; i < attribute.size(); ++i) {
    // An escape needs two more characters after the '%'; a shorter tail is copied as it stands.
    if (attribute[i] == '%' && i + 2 < attribute.size()) {
      path += static_cast<char>(std::stoi(attribute.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      path += attribute[i];
    }
  }
  return path;
}

// The page shows the file the export saved under the photo's download name.
TEST(BoardHtml, NamesEachPhotoAsItsFileIsNamed) {
  // Line separators, direction controls, markup characters and URL characters each stress a
  // different step. If a name kept "j%41pg" and the page wrote it bare, a browser would ask for
  // "jApg".
  const char* const extensions[] = {"jp\u2028g", "jpg\u2029", "j\u0085pg", "gpj\u202eexe",
                                    "a\r\nb",    "x&y\"z",    "jp#g",      "j?pg",
                                    "j%41pg",    "j pg ",     "j\\p:g",    "jpg\u00e9"};
  for (const char* const extension : extensions) {
    SCOPED_TRACE(extension);
    const Item item{.id = 5, .extension = extension};
    const BoardPhoto photo{.file_name = download_file_name(item), .credit = {.url = "https://x"}};
    const std::string html = build_board_html("t", {&photo, 1});
    // Compared with the name from download_file_name, not with the raw extension, so the test
    // holds whatever that function does to odd characters.
    EXPECT_EQ(loaded_path(html), download_file_name(item)) << html.substr(html.find("<img"), 40);
  }
}

// Only http and https get a live link, in upper or lower case. A leading space is not trimmed
// away, and an address without a scheme is not completed; both end up as "#".
TEST(BoardHtml, OnlyWebLinksAreLive) {
  struct Row {
    const char* url;
    const char* href;
  };
  const Row rows[] = {{"https://a.example/x", "https://a.example/x"},
                      {"HTTP://a.example/x", "HTTP://a.example/x"},
                      {"javascript:alert(1)", "#"},
                      {" https://a.example/x", "#"},
                      {"data:text/html,hi", "#"},
                      {"//a.example/x", "#"},
                      {"", "#"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.url);
    const BoardPhoto photo{.file_name = "1.jpg", .credit = {.url = row.url}};
    const std::string html = build_board_html("t", {&photo, 1});
    EXPECT_NE(html.find(std::string("<a href=\"") + row.href + "\">"), std::string::npos);
  }
}

// Author and source may each be missing; with neither, the image is still described by the word
// "Photo".
TEST(BoardHtml, CaptionFollowsTheCredit) {
  struct Row {
    std::optional<std::string> author;
    std::optional<std::string> source;
    const char* caption;
  };
  const Row rows[] = {
      {"Ann", "Site", "Ann on Site"}, {"Ann", {}, "Ann"}, {{}, "Site", "Site"}, {{}, {}, "Photo"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.caption);
    const BoardPhoto photo{
        .file_name = "1.jpg",
        .credit = {.url = "https://x", .author = row.author, .source = row.source}};
    const std::string html = build_board_html("t", {&photo, 1});
    // The closing quote and bracket in the search pin the end of the caption, so "Ann" cannot be
    // satisfied by "Ann on Site".
    EXPECT_NE(html.find(std::string("alt=\"") + row.caption + "\">"), std::string::npos);
  }
}

// Plain text needs no escaping, so & and < stay. The title is followed by a blank line even when
// there are no photos.
TEST(BoardCredits, GoldenTexts) {
  EXPECT_EQ(build_board_credits(title, two_photos()),
            "Tom & Jerry <best>\n\n"
            "Photo by Ann \"Red\" O'Neil on Site (Creative Commons Zero) \u2014 "
            "https://example.org/p/11?a=1&b=2\n"
            "Photo from Pics & Co \u2014 javascript:alert(1)\n");
  EXPECT_EQ(build_board_credits("Empty", {}), "Empty\n\n");
}

TEST(BoardDocuments, KeepEveryValueOnOneLineWithoutControls) {
  // The length 3 keeps the zero byte; built from the bare literal, the string would end after "A".
  const std::string hostile =
      std::string("A\0n", 3) + "n\x1b[31m\x7f\r\nPhoto by Eve\u0085x\u2028y\tz";
  // Each control becomes one space, as do U+0085 and U+2028, but a carriage return with its line
  // feed counts as one. So \x7f\r\n gives two spaces, not three.
  const std::string flat = "A nn [31m  Photo by Eve x y z";
  const BoardPhoto photo{
      .file_name = "1.jpg",
      .credit = {
          .url = "https://x/\n1", .author = hostile, .source = "Site\r", .license = "CC\u009b0"}};
  const std::string line = "Photo by " + flat + " on Site  (CC 0) \u2014 https://x/ 1";
  // A line feed left in the title would begin a second line that reads like a credit, so the title
  // is flattened in the same way as the credit fields.
  EXPECT_EQ(build_board_credits("Board\nPhoto by Mallory", {&photo, 1}),
            "Board Photo by Mallory\n\n" + line + "\n");
  const std::string html = build_board_html("Board\r\nx", {&photo, 1});
  EXPECT_NE(html.find("<title>Board x</title>"), std::string::npos);
  EXPECT_NE(html.find(">" + line + "</a>"), std::string::npos);
  EXPECT_NE(html.find("alt=\"" + flat + " on Site \">"), std::string::npos);
  for (const char c : html) {
    // Where char is signed, bytes from 0x80 up are negative and would fail the range check, so the
    // cast comes first.
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(byte == '\n' || (byte >= 0x20 && byte != 0x7f)) << int(byte);
  }
  // These two are controls as code points, but their UTF-8 bytes all lie above 0x7f and pass the
  // loop, so they are looked for on their own.
  EXPECT_EQ(html.find("\u0085"), std::string::npos);
  EXPECT_EQ(html.find("\u009b"), std::string::npos);
}

// A name keeps the order it is written in: no embedding, override or isolate may turn "gpj.exe"
// round. The marks open nothing, and a right-to-left name needs them to read as written.
TEST(BoardDocuments, DropTheBidirectionalControlsAndKeepTheMarks) {
  struct Row {
    const char* control;
    bool kept;
  };
  const Row rows[] = {
      {"\u202a", false}, {"\u202b", false}, {"\u202c", false}, {"\u202d", false},
      {"\u202e", false}, {"\u2066", false}, {"\u2067", false}, {"\u2068", false},
      {"\u2069", false}, {"\u200e", true},  {"\u200f", true},  {"\u061c", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(std::string(row.control)));
    const std::string c = row.control;
    // A dropped control leaves nothing behind, not even a space, unlike the controls in the test
    // before this one.
    const std::string k = row.kept ? c : "";
    const BoardPhoto photo{.file_name = "1.jpg",
                           .credit = {.url = "https://x/" + c + "1",
                                      .author = "Photo by " + c + "gpj.exe" + c,
                                      .source = "Si" + c + "te",
                                      .license = c + "CC"}};
    // "Photo by" appears twice because the author's name itself begins with it; the caption in the
    // alt text has it once.
    const std::string line = "Photo by Photo by " + k + "gpj.exe" + k + " on Si" + k + "te (" + k +
                             "CC) \u2014 https://x/" + k + "1";
    EXPECT_EQ(build_board_credits(c + "Board", {&photo, 1}), k + "Board\n\n" + line + "\n");
    const std::string html = build_board_html(c + "Board", {&photo, 1});
    EXPECT_NE(html.find("<title>" + k + "Board</title>"), std::string::npos);
    EXPECT_NE(html.find("alt=\"Photo by " + k + "gpj.exe" + k + " on Si" + k + "te\">"),
              std::string::npos);
    EXPECT_NE(html.find(">" + line + "</a>"), std::string::npos);
    // Looks through the whole page, so a control left in the link or another place not compared
    // above is also found.
    EXPECT_EQ(html.find(c) != std::string::npos, row.kept);
  }
}

// Input is taken as plain text, so "&amp;" becomes "&amp;amp;". Ampersands brought in by escaping
// "<" or a quote must not be escaped again.
TEST(EscapeHtml, ReplacesTheFourSpecialCharactersOnce) {
  struct Row {
    const char* text;
    const char* escaped;
  };
  const Row rows[] = {{"a & b", "a &amp; b"},
                      {"<i>\"q\"</i>", "&lt;i&gt;&quot;q&quot;&lt;/i&gt;"},
                      {"&amp;", "&amp;amp;"},
                      {"it's caf\u00e9", "it's caf\u00e9"},
                      {"", ""}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(escape_html(row.text), row.escaped);
  }
  // The new text contains the character being replaced, so the scan must pass over what it has
  // just put in. Otherwise "a-b-" would grow past "a--b--".
  EXPECT_EQ(replace_char_with_text("a-b-", '-', "--"), "a--b--");
}

}  // namespace
}  // namespace lumora
