#pragma once

// libcurl, linked: loaded at run time beside Qt's start, it made the usable screen come no
// sooner. Its global set-up runs once, before the first transfer or URL parse.

#include <curl/curl.h>

namespace lumora::net {

// Sets libcurl up on the first call (the others wait for it); false when it would not.
bool curl_initialised();

inline constexpr const char* curl_not_loaded = "libcurl could not be initialised";

}  // namespace lumora::net
