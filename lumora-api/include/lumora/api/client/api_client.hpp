#pragma once

// The one road to the photo service: where it lives, one shared HTTP client, and the request
// routine that judges each reply by its status and its "error"/"message" members. Every
// parameter travels in the query string; no request carries a body.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "lumora/api/client/api_error.hpp"
#include "lumora/api/client/query.hpp"
#include "lumora/api/client/replies.hpp"
#include "lumora/api/net/http.hpp"
#include "lumora/base/result.hpp"

namespace lumora {

using net::Method;

inline constexpr std::string_view default_base_url = "https://lumoraapp.com";
inline constexpr std::string_view accept_header_value = "application/json, text/plain, */*";

// Cheap to copy: copies share the HTTP client and its connections. Never changed once built.
struct ApiClient {
  std::string base_url;  // without trailing "/"
  net::HttpClient http;
};

struct RawResponse {
  std::uint16_t status = 0;
  std::string body;  // decoded lossily: invalid UTF-8 became U+FFFD
  bool operator==(const RawResponse&) const = default;
};

// A client failing to build is Offline with the builder's error.
Result<ApiClient, ApiError> new_api_client(std::string_view user_agent);
Result<ApiClient, ApiError> new_api_client_with_base(std::string_view base_url,
                                                     std::string_view user_agent);

// base_url followed directly by the path (which begins with "/").
std::string join_base_url(const ApiClient& client, std::string_view path);

// Sends the URL with the parameters attached as the query. Url when the result does not parse
// as an absolute URL (nothing is sent); Offline when sending or reading the body fails; Decode
// when the body passes max_reply_body_bytes (the other requests refuse it in the document, so
// that their status is judged first).
net::Task<Result<RawResponse, ApiError>> send_request(ApiClient client, Method method,
                                                      std::string url, QueryParams params);

// 2xx passes unless the body is an object whose "error" is a string (Api); any other status is
// Http, with "message" or else "error" when either is a string.
Result<void, ApiError> check_response(std::uint16_t status, std::string_view body);
Result<void, ApiError> check_response(std::uint16_t status, const ParsedBody& body);

// A body above this size is decoded and parsed on the blocking pool, off the two workers.
inline constexpr std::size_t blocking_parse_threshold = std::size_t{1} << 20;

// The error with every spelling of the request's own "integration_token" and "password"
// values masked by mask_secrets: services echo requests. A text that mask_secrets cannot
// clean is dropped: an Http message becomes none, any other text empty.
ApiError without_secrets(ApiError error, const QueryParams& params);

// send_request with the body decoded and parsed once, then judged by check_response; errors
// carry no secret of `params`.
net::Task<Result<ParsedBody, ApiError>> send_parsed(ApiClient client, Method method,
                                                    std::string url, QueryParams params);

// send_checked without dropping the body: the parsed body read with `read` (e.g.
// read_items_page).
template <typename Record>
net::Task<Result<Record, ApiError>> request_json(
    ApiClient client, Method method, std::string url, QueryParams params,
    Result<Record, ApiError> (*read)(const ParsedBody&));

// send_request and check_response; the body is dropped.
net::Task<Result<void, ApiError>> send_checked(ApiClient client, Method method, std::string url,
                                               QueryParams params);

template <typename Record>
net::Task<Result<Record, ApiError>> request_json(
    ApiClient client, Method method, std::string url, QueryParams params,
    Result<Record, ApiError> (*read)(const ParsedBody&)) {
  QueryParams sent = params;
  Result<ParsedBody, ApiError> body =
      co_await send_parsed(std::move(client), method, std::move(url), std::move(sent));
  if (!body) co_return fail(std::move(body).error());
  Result<Record, ApiError> record = read(*body);
  if (!record) co_return fail(without_secrets(std::move(record).error(), params));
  co_return record;
}

}  // namespace lumora
