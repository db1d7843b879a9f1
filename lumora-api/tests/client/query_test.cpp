/*
 * Checks how query parameters are collected and encoded, and how URLs are edited as text. The put
 * functions build up a key-ordered QueryParams, and encode_query turns it into query text in that
 * order. append_query, remove_query_param and rebase_url each take a URL and return the edited
 * text, while build_search_params turns a typed search into parameters. Apart from the first test,
 * the cases sit in tables whose row name is added to failure messages.
 */
#include "lumora/api/client/query.hpp"
#include "lumora/api/net/url.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace lumora {
namespace {

// Each put call is given the parameters and returns the updated set, so the result has to be
// assigned back. First bytes decide the order: Z is 5A, a is 61, b is 62 and the accented letter
// starts with C3.
TEST(QueryParams, KeepsKeysInByteOrderAndReplacesValues) {
  QueryParams params = put_param({}, "b", "1");
  params = put_bool_param(std::move(params), "a", false);
  params = put_number_param(std::move(params), "Z", 0);
  params = put_number_param(std::move(params), "\xC3\xA9", 18446744073709551615ULL);
  params = put_param(std::move(params), "b", "2");  // replaces, no second "b"
  // Upper case sorts before lower case, multi-byte text after ASCII.
  const QueryParams expected{
      {"Z", "0"}, {"a", "false"}, {"b", "2"}, {"\xC3\xA9", "18446744073709551615"}};
  EXPECT_EQ(params, expected);
  EXPECT_EQ(encode_query(params), "Z=0&a=false&b=2&%C3%A9=18446744073709551615");
}

// The two encodings differ in the blank, which is %20 in a URI component and + in a query, and in
// the five characters @ : , ; $, which only the query form leaves as they are.
TEST(QueryEncoding, EncodesComponentsAndQueries) {
  struct Row {
    const char* name;
    std::string input;
    std::string uri_component;
    std::string query_component;
  };
  // A percent sign in the input is itself encoded, so the text %40 becomes %2540 and decodes back
  // to %40, not to @. The row with control bytes passes a length of 3 because its first byte is
  // zero, where a plain C string would end.
  const Row rows[] = {
      {"blank and plus", "a b+c", "a%20b%2Bc", "a+b%2Bc"},
      {"multi-byte text", "caf\xC3\xA9", "caf%C3%A9", "caf%C3%A9"},
      {"characters that travel unencoded", "x@y:z,1;2$", "x%40y%3Az%2C1%3B2%24", "x@y:z,1;2$"},
      {"percent sign", "50%", "50%25", "50%25"},
      {"unreserved punctuation", "!'()*-._~", "!'()*-._~", "!'()*-._~"},
      {"literal %40 is not turned into @", "%40", "%2540", "%2540"},
      {"literal %20 is not turned into +", "%20", "%2520", "%2520"},
      {"characters that stay encoded", "&=?#/", "%26%3D%3F%23%2F", "%26%3D%3F%23%2F"},
      {"letters and digits", "AZaz09", "AZaz09", "AZaz09"},
      {"control and high bytes", std::string("\x00\x7F\xFF", 3), "%00%7F%FF", "%00%7F%FF"},
      {"empty", "", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(encode_uri_component(row.input), row.uri_component);
    EXPECT_EQ(encode_query_component(row.input), row.query_component);
  }

  // Key order, not insertion order; both sides encoded.
  QueryParams search = put_param({}, "shuffle", "false");
  search = put_param(std::move(search), "query", "red car");
  EXPECT_EQ(encode_query(search), "query=red+car&shuffle=false");
  EXPECT_EQ(encode_query(QueryParams{{"a b", "c&d"}}), "a+b=c%26d");
  EXPECT_EQ(encode_query({}), "");
}

TEST(QueryEncoding, AppendsQueryToUrl) {
  struct Row {
    const char* name;
    const char* url;
    QueryParams params;
    const char* expected;
  };
  const Row rows[] = {
      {"empty map leaves the path alone", "/list", {}, "/list"},
      {"empty map adds no ? to a query", "/list?a=1", {}, "/list?a=1"},
      {"first query", "/list", {{"page", "2"}}, "/list?page=2"},
      {"existing query", "/list?color=red", {{"page", "2"}}, "/list?color=red&page=2"},
      {"a ? anywhere counts", "https://h/x?", {{"page", "2"}}, "https://h/x?&page=2"},
      {"several pairs", "/s", {{"b", "2"}, {"a", "1"}}, "/s?a=1&b=2"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(append_query(row.url, row.params), row.expected);
  }
}

TEST(QueryEditing, RemovesOneParameter) {
  struct Row {
    const char* name;
    const char* url;
    const char* key;
    const char* expected;
  };
  // The query is cut into pieces at & and ;, pieces that begin with the encoded key and = are
  // dropped, and the rest are joined with &. In the first row page=2 goes, and color=red and
  // shuffle=true are joined by & although a ; stood between them. A bare "page" without = stays.
  // The key "a b" is looked for as "a%20b=", so a piece with a raw blank does not match. A
  // fragment is not split off and shares the fate of the last piece.
  const Row rows[] = {
      {"semicolon becomes ampersand", "/list?page=2&color=red;shuffle=true", "page",
       "/list?color=red&shuffle=true"},
      {"only parameter leaves an empty query", "/list?page=2", "page", "/list?"},
      {"keys that only start alike stay", "/list?pages=3&xpage=1&page&page=4", "page",
       "/list?pages=3&xpage=1&page"},
      {"every occurrence is dropped", "/l?page=1&a=b&page=2", "page", "/l?a=b"},
      {"no ? at all", "/list", "page", "/list"},
      {"text after a second ? is dropped", "/a?page=1&x=2?y=3", "page", "/a?x=2"},
      {"empty pieces are kept", "/a?x=1&&y=2&", "page", "/a?x=1&&y=2&"},
      {"fragment stays with its piece", "/a?x=1&color=red#top", "page", "/a?x=1&color=red#top"},
      {"fragment is dropped with its piece", "/a?x=1&page=2#top", "page", "/a?x=1"},
      {"case-sensitive", "/a?Page=1&page=2", "page", "/a?Page=1"},
      {"key is matched in encoded form", "/a?a%20b=1&a b=2", "a b", "/a?a b=2"},
      {"full URL", "https://h.example/v2/items.json?color=red&page=3", "color",
       "https://h.example/v2/items.json?page=3"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(remove_query_param(row.url, row.key), row.expected);
  }
}

// Scheme and port come from the base, while path, query and fragment come from the URL; the base's
// own path, such as /root, is not used.
TEST(QueryEditing, RebasesOnlyUrlsOfTheBaseHost) {
  struct Row {
    const char* name;
    const char* base;
    const char* url;
    const char* expected;
  };
  // A rewrite needs equal hosts and a difference in scheme or port. Port 443 on https counts as no
  // port, so that row stays as it is. When nothing has to change, or either text is no usable URL,
  // the input comes back character for character, including upper case and dot segments.
  const Row rows[] = {
      {"same host, other scheme", "https://api.example.com",
       "http://api.example.com/v2/items.json?page=2",
       "https://api.example.com/v2/items.json?page=2"},
      {"same host and scheme, explicit port, base has none", "https://api.example.com",
       "https://api.example.com:8443/v2/items.json?page=2",
       "https://api.example.com/v2/items.json?page=2"},
      {"base port is taken over", "http://api.example.com:8080/root",
       "https://api.example.com/x?page=2", "http://api.example.com:8080/x?page=2"},
      {"port and scheme at once", "http://127.0.0.1:5000", "https://127.0.0.1:6000/a#f",
       "http://127.0.0.1:5000/a#f"},
      {"default port reads as no port: unchanged", "https://api.example.com",
       "https://api.example.com:443/x?b=1&a=2", "https://api.example.com:443/x?b=1&a=2"},
      {"same scheme and port: unchanged, not normalised", "https://api.example.com",
       "HTTPS://api.example.com/a/../b?q=1", "HTTPS://api.example.com/a/../b?q=1"},
      {"other host", "https://api.example.com", "http://cdn.example.com/x",
       "http://cdn.example.com/x"},
      {"no host", "https://api.example.com", "file:///tmp/x", "file:///tmp/x"},
      {"relative path is no URL", "https://api.example.com", "/v2/items.json?page=2",
       "/v2/items.json?page=2"},
      {"non-URL text", "https://api.example.com", "not a url ?&", "not a url ?&"},
      {"base that is no URL", "not a url", "http://api.example.com/x", "http://api.example.com/x"},
      {"empty text", "https://api.example.com", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(rebase_url(row.base, row.url), row.expected);
  }
}

TEST(SearchParams, BuildsTheSearchRequest) {
  struct Row {
    const char* name;
    const char* query;
    std::optional<std::uint64_t> source_id;
    bool shuffle;
    QueryParams expected;
  };
  // Removal goes by plain substring: "a-strict b-strictly -strict" loses three pieces and leaves
  // "a bly ", with the blanks kept. The strict parameter appears only if something was removed,
  // and source_id only if one is given.
  const Row rows[] = {
      {"-strict is removed, the blank stays",
       "cats -strict",
       std::nullopt,
       false,
       {{"query", "cats "}, {"shuffle", "false"}, {"strict", "true"}}},
      {"-strict alone",
       "-strict",
       std::nullopt,
       false,
       {{"query", ""}, {"shuffle", "false"}, {"strict", "true"}}},
      {"every occurrence, also inside a word",
       "a-strict b-strictly -strict",
       std::nullopt,
       true,
       {{"query", "a bly "}, {"shuffle", "true"}, {"strict", "true"}}},
      {"upper case is not recognised",
       "-STRICT",
       std::nullopt,
       false,
       {{"query", "-STRICT"}, {"shuffle", "false"}}},
      {"source id",
       "dogs",
       42,
       true,
       {{"query", "dogs"}, {"shuffle", "true"}, {"source_id", "42"}}},
      {"plain query is not trimmed",
       "  red car ",
       std::nullopt,
       false,
       {{"query", "  red car "}, {"shuffle", "false"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(build_search_params(row.query, row.source_id, row.shuffle), row.expected);
  }
  // Removing the marker leaves "cats " with its blank, which the query encoding turns into +. Key
  // order puts source_id between shuffle and strict.
  EXPECT_EQ(encode_query(build_search_params("cats -strict", 7, false)),
            "query=cats+&shuffle=false&source_id=7&strict=true");
}

}  // namespace
}  // namespace lumora
