#include "lumora/api/client/query.hpp"

#include <curl/curl.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumora {

namespace {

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

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

struct CurlTextDeleter {
  void operator()(char* text) const { curl_free(text); }
};

// An absolute URL of a scheme curl knows, or nothing.
UrlHandle parse_url(std::string_view text) {
  UrlHandle url(curl_url());
  if (!url) return nullptr;
  const std::string owned(text);
  if (owned.size() != text.size()) return nullptr;  // an embedded NUL is no URL
  if (curl_url_set(url.get(), CURLUPART_URL, owned.c_str(), 0) != CURLUE_OK) return nullptr;
  return url;
}

// A part of the URL, or nothing when it is absent. The port of the scheme's default reads as
// absent, so "https://h:443" and "https://h" compare equal.
std::optional<std::string> get_part(CURLU* url, CURLUPart part) {
  char* raw = nullptr;
  const unsigned flags = part == CURLUPART_PORT ? CURLU_NO_DEFAULT_PORT : 0;
  if (curl_url_get(url, part, &raw, flags) != CURLUE_OK || raw == nullptr) return std::nullopt;
  const std::unique_ptr<char, CurlTextDeleter> owned(raw);
  return std::string(raw);
}

}  // namespace

QueryParams put_param(QueryParams params, std::string_view key, std::string_view value) {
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
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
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
  out = replace_all(out, "%20", "+");
  return out;
}

std::string encode_query(const QueryParams& params) {
  std::string out;
  for (const auto& [key, value] : params) {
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
  if (query.empty()) return out;
  out.push_back(url.find('?') == std::string_view::npos ? '?' : '&');
  out += query;
  return out;
}

std::string remove_query_param(std::string_view url, std::string_view key) {
  const std::vector<std::string_view> parts = split_any(url, "?");
  if (parts.size() < 2) return std::string(url);
  const std::string prefix = encode_uri_component(key) + "=";
  std::string kept;
  bool first = true;
  for (const std::string_view piece : split_any(parts[1], "&;")) {
    if (piece.starts_with(prefix)) continue;
    if (!first) kept.push_back('&');
    kept.append(piece);
    first = false;
  }
  std::string out(parts[0]);
  out.push_back('?');
  out += kept;
  return out;
}

std::string rebase_url(std::string_view base, std::string_view url) {
  const std::string unchanged(url);
  const UrlHandle parsed_base = parse_url(base);
  const UrlHandle parsed_url = parse_url(url);
  if (!parsed_base || !parsed_url) return unchanged;

  const auto url_host = get_part(parsed_url.get(), CURLUPART_HOST);
  const auto base_host = get_part(parsed_base.get(), CURLUPART_HOST);
  if (!url_host || !base_host || *url_host != *base_host) return unchanged;

  const auto url_scheme = get_part(parsed_url.get(), CURLUPART_SCHEME);
  const auto base_scheme = get_part(parsed_base.get(), CURLUPART_SCHEME);
  const auto url_port = get_part(parsed_url.get(), CURLUPART_PORT);
  const auto base_port = get_part(parsed_base.get(), CURLUPART_PORT);
  if (!url_scheme || !base_scheme) return unchanged;
  if (*url_scheme == *base_scheme && url_port == base_port) return unchanged;

  if (curl_url_set(parsed_url.get(), CURLUPART_SCHEME, base_scheme->c_str(), 0) != CURLUE_OK) {
    return unchanged;
  }
  // No port on the base clears the URL's port.
  const char* port = base_port ? base_port->c_str() : nullptr;
  if (curl_url_set(parsed_url.get(), CURLUPART_PORT, port, 0) != CURLUE_OK) return unchanged;
  return get_part(parsed_url.get(), CURLUPART_URL).value_or(unchanged);
}

QueryParams build_search_params(std::string_view query, std::optional<std::uint64_t> source_id,
                                bool shuffle) {
  static constexpr std::string_view strict_marker = "-strict";
  QueryParams params;
  if (query.find(strict_marker) != std::string_view::npos) {
    params = put_param(std::move(params), "query", replace_all(query, strict_marker, ""));
    params = put_param(std::move(params), "strict", "true");
  } else {
    params = put_param(std::move(params), "query", query);
  }
  params = put_bool_param(std::move(params), "shuffle", shuffle);
  if (source_id) params = put_number_param(std::move(params), "source_id", *source_id);
  return params;
}

}  // namespace lumora
