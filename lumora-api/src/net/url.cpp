/*
 * Wraps curl's URL parser and uses it to move a URL to the scheme and port of a base. parse_url
 * gives an owned handle or an error code, url_part copies single parts out of that handle, and
 * rebase_url combines the two. curl is looked up at run time, so parse_url has to succeed before
 * url_part runs, which does not check the library.
 */
#include "net/url.hpp"

#include "lumora/api/net/url.hpp"

namespace lumora {
namespace net {

namespace {

// curl allocates the text that url_get hands out, so curl's own free has to release it.
struct CurlTextDeleter {
  void operator()(char* text) const { curl_library()->free(text); }
};

}  // namespace

ParsedUrl parse_url(std::string_view text) {
  const CurlLibrary* curl = curl_library();
  if (!curl) return ParsedUrl{.code = CURLUE_LAST};
  ParsedUrl parsed{.url = UrlHandle(curl->url())};
  if (!parsed.url) return ParsedUrl{.code = CURLUE_OUT_OF_MEMORY};
  // url_set reads up to a NUL and a string_view need not end in one, hence the copy.
  const std::string owned(text);
  // An embedded NUL is no URL.
  if (owned.find('\0') != std::string::npos) return ParsedUrl{.code = CURLUE_MALFORMED_INPUT};
  parsed.code = curl->url_set(parsed.url.get(), CURLUPART_URL, owned.c_str(), 0);
  // A handle is kept only with CURLUE_OK, so callers may test the handle alone.
  if (parsed.code != CURLUE_OK) parsed.url.reset();
  return parsed;
}

const char* url_error_text(CURLUcode code) {
  if (code == CURLUE_LAST) return curl_not_loaded;
  return curl_library()->url_strerror(code);
}

std::optional<std::string> url_part(CURLU* url, CURLUPart part) {
  char* raw = nullptr;
  const unsigned flags = part == CURLUPART_PORT ? CURLU_NO_DEFAULT_PORT : 0;
  if (curl_library()->url_get(url, part, &raw, flags) != CURLUE_OK || raw == nullptr) {
    return std::nullopt;
  }
  const std::unique_ptr<char, CurlTextDeleter> owned(raw);
  return std::string(raw);
}

}  // namespace net

std::string rebase_url(std::string_view base, std::string_view url) {
  const std::string unchanged(url);
  const net::UrlHandle parsed_base = net::parse_url(base).url;
  const net::UrlHandle parsed_url = net::parse_url(url).url;
  if (!parsed_base || !parsed_url) return unchanged;

  const auto url_host = net::url_part(parsed_url.get(), CURLUPART_HOST);
  const auto base_host = net::url_part(parsed_base.get(), CURLUPART_HOST);
  if (!url_host || !base_host || *url_host != *base_host) return unchanged;

  const auto url_scheme = net::url_part(parsed_url.get(), CURLUPART_SCHEME);
  const auto base_scheme = net::url_part(parsed_base.get(), CURLUPART_SCHEME);
  const auto url_port = net::url_part(parsed_url.get(), CURLUPART_PORT);
  const auto base_port = net::url_part(parsed_base.get(), CURLUPART_PORT);
  if (!url_scheme || !base_scheme) return unchanged;
  if (*url_scheme == *base_scheme && url_port == base_port) return unchanged;

  const net::CurlLibrary& curl = *net::curl_library();  // the parses above found it
  if (curl.url_set(parsed_url.get(), CURLUPART_SCHEME, base_scheme->c_str(), 0) != CURLUE_OK) {
    return unchanged;
  }
  // No port on the base clears the URL's port.
  const char* port = base_port ? base_port->c_str() : nullptr;
  if (curl.url_set(parsed_url.get(), CURLUPART_PORT, port, 0) != CURLUE_OK) return unchanged;
  return net::url_part(parsed_url.get(), CURLUPART_URL).value_or(unchanged);
}

}  // namespace lumora
