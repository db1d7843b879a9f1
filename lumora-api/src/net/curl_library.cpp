/*
 * Loads libcurl at run time, fills a table of its functions and initialises it, once per process.
 * The result is all or nothing: a missing library, a missing function or a failed initialisation
 * leaves callers with null instead of a partly filled table.
 */
#include "net/curl_library.hpp"

#include <optional>

#include "lumora/api/net/http.hpp"
#include "lumora/api/net/shared_library.hpp"

namespace lumora::net {

namespace {

std::optional<CurlLibrary> load() {
  constexpr const char* file = "libcurl.so.4";
  void* library = load_library(file);
  if (library == nullptr) return std::nullopt;
  CurlLibrary c;
  const auto bind = [library](const char* name, auto& function) {
    return bind_function(library, file, name, function);
  };
  // The chain stops at the first function that cannot be bound.
  const bool bound =
      bind("curl_easy_init", c.easy_init) && bind("curl_easy_cleanup", c.easy_cleanup) &&
      bind("curl_easy_setopt", c.easy_setopt) && bind("curl_easy_getinfo", c.easy_getinfo) &&
      bind("curl_easy_pause", c.easy_pause) && bind("curl_easy_strerror", c.easy_strerror) &&
      bind("curl_multi_init", c.multi_init) && bind("curl_multi_setopt", c.multi_setopt) &&
      bind("curl_multi_add_handle", c.multi_add_handle) &&
      bind("curl_multi_remove_handle", c.multi_remove_handle) &&
      bind("curl_multi_perform", c.multi_perform) && bind("curl_multi_poll", c.multi_poll) &&
      bind("curl_multi_wakeup", c.multi_wakeup) &&
      bind("curl_multi_info_read", c.multi_info_read) &&
      bind("curl_slist_append", c.slist_append) && bind("curl_slist_free_all", c.slist_free_all) &&
      bind("curl_url", c.url) && bind("curl_url_cleanup", c.url_cleanup) &&
      bind("curl_url_set", c.url_set) && bind("curl_url_get", c.url_get) &&
      bind("curl_url_strerror", c.url_strerror) && bind("curl_free", c.free);
  // Kept out of the table because it is needed once, here, before any caller can reach the other
  // functions.
  decltype(&::curl_global_init) global_init = nullptr;
  if (!bound || !bind("curl_global_init", global_init) ||
      global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    return std::nullopt;
  }
  return c;
}

}  // namespace

const CurlLibrary* curl_library() {
  // The static keeps a failure as well: later calls return null without trying to load again.
  static const std::optional<CurlLibrary> loaded = load();
  return loaded ? &*loaded : nullptr;
}

}  // namespace lumora::net
