#pragma once

// curl's URL parser, the one the transfers use, so that a check and the wire agree.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "net/curl_library.hpp"

namespace lumora::net {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_library()->url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

// The parsed URL, or curl's error code (CURLUE_OUT_OF_MEMORY when no handle could be made,
// CURLUE_LAST when curl could not be loaded).
struct ParsedUrl {
  UrlHandle url{};
  CURLUcode code = CURLUE_OK;
};
ParsedUrl parse_url(std::string_view text);

// The text of a code of parse_url.
const char* url_error_text(CURLUcode code);

// A part of the URL, or nothing when it is absent. The port of the scheme's default reads as
// absent, so "https://h:443" and "https://h" compare equal.
std::optional<std::string> url_part(CURLU* url, CURLUPart part);

}  // namespace lumora::net
