#include "net/curl_library.hpp"

#include <optional>
#include <system_error>
#include <thread>

#include "lumora/api/net/http.hpp"

namespace lumora::net {

namespace {

std::optional<CurlLibrary> load() {
  const CurlLibrary c{.easy_init = &::curl_easy_init,
                      .easy_cleanup = &::curl_easy_cleanup,
                      .easy_setopt = &::curl_easy_setopt,
                      .easy_getinfo = &::curl_easy_getinfo,
                      .easy_pause = &::curl_easy_pause,
                      .easy_strerror = &::curl_easy_strerror,
                      .multi_init = &::curl_multi_init,
                      .multi_setopt = &::curl_multi_setopt,
                      .multi_add_handle = &::curl_multi_add_handle,
                      .multi_remove_handle = &::curl_multi_remove_handle,
                      .multi_perform = &::curl_multi_perform,
                      .multi_poll = &::curl_multi_poll,
                      .multi_wakeup = &::curl_multi_wakeup,
                      .multi_info_read = &::curl_multi_info_read,
                      .slist_append = &::curl_slist_append,
                      .slist_free_all = &::curl_slist_free_all,
                      .url = &::curl_url,
                      .url_cleanup = &::curl_url_cleanup,
                      .url_set = &::curl_url_set,
                      .url_get = &::curl_url_get,
                      .url_strerror = &::curl_url_strerror,
                      .free = &::curl_free};
  if (::curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return std::nullopt;
  return c;
}

}  // namespace

const CurlLibrary* curl_library() {
  static const std::optional<CurlLibrary> loaded = load();
  return loaded ? &*loaded : nullptr;
}

void start_loading_transfer_library() {
  try {
    std::thread([] { (void)curl_library(); }).detach();
  } catch (const std::system_error&) {
    // No thread: the first transfer initialises it.
  }
}

}  // namespace lumora::net
