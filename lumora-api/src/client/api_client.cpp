#include "lumora/api/client/api_client.hpp"

#include "lumora/api/json/reader.hpp"
#include "lumora/api/text/text.hpp"

namespace lumora {
namespace {

// A member counts only when it is a JSON string; any other kind is as good as absent.
std::optional<std::string> string_member(const json::Value& document, std::string_view name) {
  const json::Value* member = document.find_last(name);
  if (!member || !member->is_string()) return std::nullopt;
  return member->as_string();
}

}  // namespace

Result<ApiClient, ApiError> new_api_client(std::string_view user_agent) {
  return new_api_client_with_base(default_base_url, user_agent);
}

Result<ApiClient, ApiError> new_api_client_with_base(std::string_view base_url,
                                                     std::string_view user_agent) {
  auto http = net::HttpClient::build(std::string(user_agent));
  if (!http) return fail(api_error::Offline{.error = http.error().message});
  while (base_url.ends_with('/')) base_url.remove_suffix(1);
  return ApiClient{.base_url = std::string(base_url), .http = std::move(*http)};
}

std::string join_base_url(const ApiClient& client, std::string_view path) {
  std::string url = client.base_url;
  url += path;
  return url;
}

net::Task<Result<RawResponse, ApiError>> send_request(ApiClient client, Method method,
                                                      std::string url, QueryParams params) {
  std::string full_url = append_query(url, params);
  // The parse only guards the send; the request goes out with the text as it is.
  if (auto parsed = net::check_absolute_url(full_url); !parsed) {
    co_return fail(api_error::Url{.kind = parsed.error().message});
  }
  net::Request request{
      .method = method,
      .url = std::move(full_url),
      .headers = {{.name = "Accept", .value = std::string(accept_header_value)}},
      .body = std::nullopt,
  };
  Result<net::Response, net::TransferError> response =
      co_await client.http.fetch(std::move(request));
  if (!response) co_return fail(api_error::Offline{.error = response.error().message});
  co_return RawResponse{.status = response->head.status,
                        .body = text::decode_lossy(response->body)};
}

Result<void, ApiError> check_response(std::uint16_t status, std::string_view body) {
  // A body that is not JSON counts as having no members; its parse error is of no use here.
  auto document = json::parse_strict(body);
  const bool is_object = document && document->is_object();
  if (status >= 200 && status <= 299) {
    if (is_object) {
      if (auto error = string_member(*document, "error")) {
        return fail(api_error::Api{.message = std::move(*error)});
      }
    }
    return {};
  }
  std::optional<std::string> message;
  if (is_object) {
    message = string_member(*document, "message");
    if (!message) message = string_member(*document, "error");
  }
  return fail(api_error::Http{.status = status, .message = std::move(message)});
}

net::Task<Result<void, ApiError>> send_checked(ApiClient client, Method method, std::string url,
                                               QueryParams params) {
  Result<RawResponse, ApiError> response =
      co_await send_request(std::move(client), method, std::move(url), std::move(params));
  if (!response) co_return fail(std::move(response).error());
  Result<void, ApiError> checked = check_response(response->status, response->body);
  co_return checked;
}

}  // namespace lumora
