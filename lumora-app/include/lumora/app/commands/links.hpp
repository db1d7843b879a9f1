#pragma once

// Which links may reach the browser: only http and https links. Anything else that came from
// the service (or from a file) is dropped.

#include <string_view>

namespace lumora::app {

bool is_web_link(std::string_view url);

}  // namespace lumora::app
