#include "lumora/api/client/secret_mask.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumora/api/client/query.hpp"

namespace lumora {
namespace {

const std::vector<std::string> secrets = {"P\u00e4ssw\u00f6rd+1", "tok/AbC-9 x"};

TEST(MaskSecrets, MasksEverySpellingOfASecret) {
  struct Row {
    const char* name;
    std::string text;
    std::string masked;
  };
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
