/*
 * Builds query strings from a parameter map and takes parameters out of finished URLs. The put
 * functions take the map by value and return it, so calls chain by moving it along, as
 * build_search_params does. encode_query then runs each key and value through
 * encode_query_component, and append_query attaches the result to a URL. remove_query_param works
 * on the URL's text alone and never decodes it.
 */
#include "lumora/api/client/query.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumora {

namespace {

// The characters that JavaScript's encodeURIComponent leaves alone. Bytes from 0x80 up are not
// among them, so each byte of a multi-byte character is escaped.
bool is_unreserved(unsigned char byte) {
  if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
      (byte >= 'a' && byte <= 'z')) {
    return true;
  }
  switch (byte) {
    case '!':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '-':
    case '.':
    case '_':
    case '~':
      return true;
    default:
      return false;
  }
}

// Non-overlapping occurrences, left to right, as one pass over the text.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  // `from` must not be empty: it would be found at `start` again and again and the loop would not
  // end. Inserted text is not searched again.
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  while (true) {
    const std::size_t found = text.find(from, start);
    if (found == std::string_view::npos) break;
    out.append(text.substr(start, found - start));
    out.append(to);
    start = found + from.size();
  }
  out.append(text.substr(start));
  return out;
}

// Empty pieces count, a trailing one too.
std::vector<std::string_view> split_any(std::string_view text, std::string_view separators) {
  // The pieces are views into `text` and live no longer than it does. "a&b;" split at "&;" gives
  // "a", "b" and ""; an empty text gives one empty piece, so the result is never empty.
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t found = text.find_first_of(separators, start);
    if (found == std::string_view::npos) break;
    pieces.push_back(text.substr(start, found - start));
    start = found + 1;
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

}  // namespace

QueryParams put_param(QueryParams params, std::string_view key, std::string_view value) {
  // A key that is already there gets the new value, so the last put wins.
  params.insert_or_assign(std::string(key), std::string(value));
  return params;
}

QueryParams put_bool_param(QueryParams params, std::string_view key, bool value) {
  return put_param(std::move(params), key, value ? "true" : "false");
}

QueryParams put_number_param(QueryParams params, std::string_view key, std::uint64_t value) {
  return put_param(std::move(params), key, std::to_string(value));
}

std::string encode_uri_component(std::string_view text) {
  // Upper case matters: encode_query_component searches for "%3A" and "%2C" in just this spelling.
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // A plain char may be negative, and shifting it would index outside `hex`. As unsigned, 0xC3
    // gives "%C3".
    const auto byte = static_cast<unsigned char>(c);
    if (is_unreserved(byte)) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(hex[byte >> 4]);
      out.push_back(hex[byte & 0x0F]);
    }
  }
  return out;
}

std::string encode_query_component(std::string_view text) {
  // Each pass runs on the output of the one before; "%" is already "%25" here, so a literal
  // "%40" in the input cannot turn into "@".
  std::string out = encode_uri_component(text);
  out = replace_all(out, "%40", "@");
  out = replace_all(out, "%3A", ":");
  out = replace_all(out, "%24", "$");
  out = replace_all(out, "%2C", ",");
  out = replace_all(out, "%3B", ";");
  // A plus in the input is "%2B" by now, so it stays distinct from a blank: "a b+c" becomes
  // "a+b%2Bc".
  out = replace_all(out, "%20", "+");
  return out;
}

std::string encode_query(const QueryParams& params) {
  std::string out;
  for (const auto& [key, value] : params) {
    // Each pair adds at least its "=", so `out` is empty only before the first one.
    if (!out.empty()) out.push_back('&');
    out += encode_query_component(key);
    out.push_back('=');
    out += encode_query_component(value);
  }
  return out;
}

std::string append_query(std::string_view url, const QueryParams& params) {
  const std::string query = encode_query(params);
  std::string out(url);
  // Without parameters the URL comes back as it was, with no dangling "?".
  if (query.empty()) return out;
  out.push_back(url.find('?') == std::string_view::npos ? '?' : '&');
  out += query;
  return out;
}

std::string remove_query_param(std::string_view url, std::string_view key) {
  const std::vector<std::string_view> parts = split_any(url, "?");
  if (parts.size() < 2) return std::string(url);
  // The "=" makes the match exact: for the key "size", "size=3" goes while "sizes=3" and a bare
  // "size" stay.
  const std::string prefix = encode_uri_component(key) + "=";
  std::string kept;
  // A flag and not a test for an empty `kept`, because a kept piece can itself be empty and still
  // needs its separator.
  bool first = true;
  for (const std::string_view piece : split_any(parts[1], "&;")) {
    if (piece.starts_with(prefix)) continue;
    // Pieces are joined with "&" even where the input had ";".
    if (!first) kept.push_back('&');
    kept.append(piece);
    first = false;
  }
  std::string out(parts[0]);
  // The "?" stays when no parameter is left: "/a?x=1" without "x" gives "/a?".
  out.push_back('?');
  out += kept;
  return out;
}

QueryParams build_search_params(std::string_view query, std::optional<std::uint64_t> source_id,
                                bool shuffle) {
  static constexpr std::string_view strict_marker = "-strict";
  QueryParams params;
  // The marker counts anywhere in the text, and only the marker is cut out: "cats -strict" sends
  // query "cats " with its blank, and strict "true".
  if (query.find(strict_marker) != std::string_view::npos) {
    params = put_param(std::move(params), "query", replace_all(query, strict_marker, ""));
    params = put_param(std::move(params), "strict", "true");
  } else {
    params = put_param(std::move(params), "query", query);
  }
  // Sent for false as well, while source_id is left out when absent; a source_id of 0 is sent.
  params = put_bool_param(std::move(params), "shuffle", shuffle);
  if (source_id) params = put_number_param(std::move(params), "source_id", *source_id);
  return params;
}

}  // namespace lumora
