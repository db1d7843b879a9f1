/*
 * Shorthands that build a GET or a JSON POST request and pass it to send(), which reports through
 * `done`.
 */
#include "uikit/http.hpp"

namespace uikit {

void HttpClient::get(std::string url, HttpCallback done, Cancellation cancellation) {
  send(HttpRequest{.method = "GET",
                   .url = std::move(url),
                   .headers = {},
                   .body = {},
                   .cancellation = cancellation},
       std::move(done));
}

// Takes no cancellation from the caller; the body is sent as given, without checking it.
void HttpClient::post_json(std::string url, std::string json, HttpCallback done) {
  send(HttpRequest{.method = "POST",
                   .url = std::move(url),
                   .headers = {{"Content-Type", "application/json"}},
                   .body = std::move(json)},
       std::move(done));
}

}  // namespace uikit
