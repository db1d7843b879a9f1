#include "net/curl_library.hpp"

#include <system_error>
#include <thread>

#include "lumora/api/net/http.hpp"

namespace lumora::net {

bool curl_initialised() {
  static const bool initialised = ::curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return initialised;
}

void start_loading_transfer_library() {
  try {
    std::thread([] { (void)curl_initialised(); }).detach();
  } catch (const std::system_error&) {
    // No thread: the first transfer initialises it.
  }
}

}  // namespace lumora::net
