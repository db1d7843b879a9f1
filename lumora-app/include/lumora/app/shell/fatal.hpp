#pragma once

#include <string_view>

namespace lumora::app {

// Prints the message on standard error and ends the process with status 1, without running
// static destructors (runtime threads may still be working).
[[noreturn]] void fatal(std::string_view message);

}  // namespace lumora::app
