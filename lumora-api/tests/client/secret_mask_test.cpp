/*
 * Checks the three outcomes of mask_secrets: the text with "***" for each secret found, the text
 * unchanged, or no text at all. The first two tests spell secrets in many ways, with
 * percent_encoded and marked building the spellings that are too long to write out, and expect the
 * words around them to survive. The last two expect nothing back, for a text past the length bound
 * and for one where a recognisable piece of a secret would remain.
 */
#include "lumora/api/client/secret_mask.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumora/api/client/query.hpp"

namespace lumora {
namespace {

// The rows refer to these by index and also spell them out by hand, so a change here means
// changing the tables. Between them they hold accented letters, "+", "/" and a blank, whose
// encodings differ.
const std::vector<std::string> secrets = {"P\u00e4ssw\u00f6rd+1", "tok/AbC-9 x"};

// Every byte percent-encoded, then the "%" of that encoded again and again.
std::string percent_encoded(std::string_view text, int levels) {
  std::string encoded;
  for (const char c : text) {
    encoded += fmt::format("%{:02X}", static_cast<unsigned char>(c));
  }
  for (int level = 1; level < levels; ++level) {
    std::string again;
    for (const char c : encoded) again += c == '%' ? std::string("%25") : std::string(1, c);
    encoded = std::move(again);
  }
  return encoded;
}

// `mark` after every `every`th character of the text.
std::string marked(std::string_view text, std::string_view mark, std::size_t every) {
  std::string out;
  std::size_t count = 0;
  // Steps over whole UTF-8 characters: bytes of the form 10xxxxxx belong to the one before, so the
  // two bytes of "ä" stay together and a mark can't split them. `every` must not be 0, as it
  // divides the count.
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 1;
    while (i + length < text.size() &&
           (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80) {
      ++length;
    }
    out.append(text.substr(i, length));
    i += length;
    if (++count % every == 0) out += mark;
  }
  return out;
}

TEST(MaskSecrets, MasksEverySpellingOfASecret) {
  struct Row {
    const char* name;
    std::string text;
    std::string masked;
  };
  // A "+" has to be read both ways: it stands for itself in the first secret and for the blank in
  // the second. Marks after a secret's last character vanish with it, but a following "." or
  // "&x=1" stays. Two secrets side by side give one "***" each, hence the six stars.
  const Row rows[] = {
      {"as given", "bad P\u00e4ssw\u00f6rd+1 here", "bad *** here"},
      {"query encoding", "bad " + encode_query_component(secrets[0]) + " here", "bad *** here"},
      {"lower-case percent-encoding", "bad p%c3%a4ssw%c3%b6rd%2b1 here", "bad *** here"},
      {"every byte percent-encoded", "t=%74%6f%6b%2f%41%62%43%2d%39%20%78", "t=***"},
      {"encoded twice", "t=tok%252FAbC-9%2520x&x=1", "t=***&x=1"},
      {"HTML character references", "bad P&#228;ssw&#xF6;rd&#43;1 here", "bad *** here"},
      {"a named reference for the blank", "t=tok/AbC-9&nbsp;x", "t=***"},
      {"decomposed", "bad Pa\u0308sswo\u0308rd+1 here", "bad *** here"},
      {"upper case", "bad P\u00c4SSW\u00d6RD+1 here", "bad *** here"},
      {"another letter case of the token", "t=TOK/abc-9 X.", "t=***."},
      {"full-width letters", "bad \uff30\u00e4ssw\u00f6rd+1", "bad ***"},
      {"an invisible character inside", "bad P\u00e4ss\u200bw\u00f6rd+1", "bad ***"},
      {"HTML 4 named references", "bad P&auml;ssw&ouml;rd&#43;1 here", "bad *** here"},
      {"named references without \";\"", "bad P&aumlssw&oumlrd+1 here", "bad *** here"},
      {"numeric references without \";\"", "bad P&#228ssw&#246rd+1 here", "bad *** here"},
      {"leading zeros", "bad P&#000000228;ssw&#x00000000F6;rd+1 here", "bad *** here"},
      {"encoded four times", "t=tok%2525252FAbC-9%25252520x", "t=***"},
      {"every byte encoded eight times", "t=" + percent_encoded(secrets[1], 8), "t=***"},
      {"percent-encoded with \"+\" kept", "bad P%C3%A4ssw%C3%B6rd+1 here", "bad *** here"},
      {"a blank as \"+\"", "t=tok%2FAbC-9+x", "t=***"},
      {"an extra mark on an accented letter", "bad P\u00e4\u0323ssw\u00f6rd+1 here",
       "bad *** here"},
      // Marks of class 0, which the canonical order takes for letters.
      {"an enclosing circle after every character",
       "bad " + marked(secrets[0], "\u20dd", 1) + " here", "bad *** here"},
      {"a keycap after every fifth character", "t=" + marked(secrets[1], "\u20e3", 5), "t=***"},
      {"a Devanagari mark after every fifth character", "t=" + marked(secrets[1], "\u0902", 5),
       "t=***"},
      {"a Thai mark after every fifth character", "t=" + marked(secrets[1], "\u0e31", 5), "t=***"},
      {"an enclosing circle after every fifth character", "t=" + marked(secrets[1], "\u20dd", 5),
       "t=***"},
      {"a keycap after every character", "bad " + marked(secrets[0], "\u20e3", 1) + " here",
       "bad *** here"},
      {"a Devanagari mark after every character",
       "bad " + marked(secrets[0], "\u0902", 1) + " here", "bad *** here"},
      {"a Thai mark after every character", "bad " + marked(secrets[0], "\u0e31", 1) + " here",
       "bad *** here"},
      {"a spacing mark after every character", "bad " + marked(secrets[0], "\u0903", 1) + " here",
       "bad *** here"},
      {"twice, and around others", "P\u00e4ssw\u00f6rd+1tok/AbC-9 x and p\u00e4ssw\u00f6rd+1",
       "****** and ***"},
      {"no secret", "Invalid login or password", "Invalid login or password"},
      {"empty", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(mask_secrets(row.text, secrets), row.masked);
  }
}

// Spellings that once left the whole secret in the text.
TEST(MaskSecrets, MasksSecretsOfEveryCase) {
  struct Row {
    const char* name;
    std::string secret;
    std::string text;
    std::string masked;
  };
  // Each row brings its own secret. In the rows with dotted and dotless i the letters between are
  // runs of one or two characters, such as "n1", shorter than the "tok" that the last test lets
  // pass, so only a match of the whole secret can catch them.
  const Row rows[] = {
      {"percent-encoded with \"+\" kept", "\u00e4+\u00f6+\u00fc", "x=%C3%A4+%C3%B6+%C3%BC.",
       "x=***."},
      {"dotless i", "PIN1I2I3I4", "pin p\u0131n1\u01312\u01313\u01314", "pin ***"},
      {"dotted capital I", "pin1i2i3i4", "P\u0130N1\u01302\u01303\u01304!", "***!"},
      {"a named reference", "\u00e4\u00f6\u00fc\u00df", "x=&auml;&ouml;&uuml;&szlig;", "x=***"},
      {"marks in another order around a mark of class 0", "p\u0323\u0308ass1",
       "x=p\u0308\u20dd\u0323ass1.", "x=***."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(mask_secrets(row.text, std::vector<std::string>{row.secret}), row.masked);
  }
}

// A message longer than any real one is dropped unread, however harmless.
TEST(MaskSecrets, GivesNothingForATextPastTheBound) {
  const std::string longest(max_masked_text_bytes, 'a');
  EXPECT_EQ(mask_secrets(longest, secrets), longest);
  EXPECT_FALSE(mask_secrets(longest + "a", secrets).has_value());
}

TEST(MaskSecrets, GivesNothingWhenAPieceOfASecretIsLeft) {
  struct Row {
    const char* name;
    std::string text;
  };
  const Row rows[] = {
      {"the start", "bad P\u00e4ssw\u00f6 here"},
      {"the end, lower-case", "bad sw\u00f6rd+1"},
      {"one character changed", "bad P\u00e4ssw\u00f6rd+2"},
      {"a piece percent-encoded", "x=%2fabc-9%20"},
      {"a piece as references", "x=&#x62;C-9 x"},
      {"a named reference not known here", "bad P&auml;ssw&ouml;rd&plus;1"},
      {"percent-encoded ten times", "t=" + percent_encoded(secrets[1], 10)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(mask_secrets(row.text, secrets), std::nullopt);
  }
  // Shorter pieces are too common to mean anything.
  EXPECT_EQ(mask_secrets("Pass in, tok.", secrets), "Pass in, tok.");
  EXPECT_EQ(mask_secrets("anything", std::vector<std::string>{""}), "anything");
}

}  // namespace
}  // namespace lumora
