/*
 * Ends the process with status 1, flushing open streams first because _Exit may not.
 */
#include "lumora/app/shell/fatal.hpp"

#include <cstdio>
#include <cstdlib>

namespace lumora::app {

void fatal(std::string_view message) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(nullptr);
  std::_Exit(1);
}

}  // namespace lumora::app
