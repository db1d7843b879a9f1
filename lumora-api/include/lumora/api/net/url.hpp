#pragma once

// URL helpers that parse with the transfer library's own parser, so that a check and the wire
// agree.

#include <string>
#include <string_view>

namespace lumora {

// On the base's host but with another scheme or port: the URL with the base's scheme and port.
// Otherwise (other host, no host, not a URL) the URL byte for byte.
std::string rebase_url(std::string_view base, std::string_view url);

}  // namespace lumora
