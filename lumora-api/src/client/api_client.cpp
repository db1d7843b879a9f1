/*
 * Carries one request to the service and turns the reply into raw text, a parsed body or a single
 * ApiError. fetch_reply does the transfer for two paths: send_request hands back the status and
 * text unjudged, while send_parsed parses the body, lets check_response judge it and passes errors
 * through without_secrets. send_checked is send_parsed with the body dropped. The coroutines take
 * their arguments by value, the client included, so a task that outlives its caller still owns
 * what it uses. Errors of send_request come back unmasked.
 */
#include "lumora/api/client/api_client.hpp"

#include "lumora/api/client/secret_mask.hpp"
#include "lumora/api/json/reader.hpp"
#include "lumora/api/net/bounded_body.hpp"
#include "lumora/api/text/text.hpp"
#include "lumora/base/overloaded.hpp"

#include <memory>
#include <vector>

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
  // The service's calls never queue behind images or downloads.
  auto http = net::HttpClient::build(std::string(user_agent), net::Lane::Service);
  if (!http) return fail(api_error::Offline{.error = http.error().message});
  while (base_url.ends_with('/')) base_url.remove_suffix(1);
  return ApiClient{.base_url = std::string(base_url), .http = std::move(*http)};
}

std::string join_base_url(const ApiClient& client, std::string_view path) {
  std::string url = client.base_url;
  url += path;
  return url;
}

namespace {

// The body as received, within max_reply_body_bytes + 1 bytes: a longer one comes back cut
// there, for parse_body to refuse. A URL that does not parse is Url, nothing sent.
net::Task<Result<net::Response, ApiError>> fetch_reply(ApiClient client, Method method,
                                                       std::string url, QueryParams params) {
  net::Request request{
      .method = method,
      .url = append_query(url, params),
      .headers = {{.name = "Accept", .value = std::string(accept_header_value)}},
      .body = std::nullopt,
  };
  // Shared with the transfer, and still readable here after the fetch has failed.
  auto sink = std::make_shared<net::BoundedBody>(max_reply_body_bytes);
  Result<net::ResponseHead, net::TransferError> head =
      co_await client.http.fetch_to(std::move(request), sink);
  // A transfer that failed while the sink is over its bound is not an error at this point: it goes
  // on with the cut body, so that the caller can report the length instead of Offline.
  if (!head && !sink->over_bound()) {
    if (head.error().kind == net::TransferErrorKind::InvalidUrl) {
      co_return fail(api_error::Url{.kind = std::move(head).error().message});
    }
    co_return fail(api_error::Offline{.error = std::move(head).error().message});
  }
  // Without a head the status comes from the sink, and the other members of the head keep their
  // defaults.
  net::ResponseHead received =
      head ? std::move(*head) : net::ResponseHead{.status = sink->status()};
  co_return net::Response{.head = std::move(received), .body = std::move(*sink).body()};
}

}  // namespace

// The status is not judged: a 404 is a successful RawResponse, and check_response is the caller's
// next step.
net::Task<Result<RawResponse, ApiError>> send_request(ApiClient client, Method method,
                                                      std::string url, QueryParams params) {
  Result<net::Response, ApiError> response =
      co_await fetch_reply(std::move(client), method, std::move(url), std::move(params));
  if (!response) co_return fail(std::move(response).error());
  // A body of exactly max_reply_body_bytes passes; one byte more marks a cut reply. The error is
  // read without a test, so parse_body has to fail for every body over this bound.
  if (response->body.size() > max_reply_body_bytes) {
    const ParsedBody refused = parse_body(std::move(response->body));
    co_return fail(decode_error(refused.document.error().message, refused.start));
  }
  // The text can be longer than the bytes received, since a single invalid byte becomes the three
  // bytes of U+FFFD.
  co_return RawResponse{.status = response->head.status,
                        .body = text::decode_lossy(response->body)};
}

Result<void, ApiError> check_response(std::uint16_t status, std::string_view body) {
  return check_response(status, parse_text(body));
}

// A status from 200 to 299 succeeds unless the body is an object with a string "error":
// {"error":"no"} under 200 gives Api, {"error":null} passes. Any other status gives Http, with or
// without a message, so 404 with {"error":"no"} is Http and not Api.
Result<void, ApiError> check_response(std::uint16_t status, const ParsedBody& body) {
  // A body that is not JSON counts as having no members; its parse error is of no use here.
  const auto& document = body.document;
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
    // "message" wins over "error" when both are strings.
    message = string_member(*document, "message");
    if (!message) message = string_member(*document, "error");
  }
  return fail(api_error::Http{.status = status, .message = std::move(message)});
}

ApiError without_secrets(ApiError error, const QueryParams& params) {
  std::vector<std::string> secrets;
  for (const std::string_view key : {"integration_token", "password"}) {
    const auto found = params.find(key);
    // Only values that were really sent can be echoed back, and an empty one has nothing to hide.
    if (found != params.end() && !found->second.empty()) secrets.push_back(found->second);
  }
  if (secrets.empty()) return error;
  // A text that still holds a piece of a secret after masking is dropped whole; what the
  // user then sees is the kind's own text.
  const auto clean = [&](std::string& text) { text = mask_secrets(text, secrets).value_or(""); };
  std::visit(Overloaded{
                 [&](api_error::Offline& e) { clean(e.error); },
                 [&](api_error::Http& e) {
                   // The message is optional here, so one that cannot be masked becomes none
                   // instead of an empty text.
                   if (!e.message) return;
                   auto masked = mask_secrets(*e.message, secrets);
                   e.message = std::move(masked);
                 },
                 [&](api_error::Api& e) { clean(e.message); },
                 [&](api_error::Decode& e) {
                   clean(e.source);
                   clean(e.body);
                 },
                 [&](api_error::Url& e) { clean(e.kind); },
             },
             error);
  return error;
}

net::Task<Result<ParsedBody, ApiError>> send_parsed(ApiClient client, Method method,
                                                    std::string url, QueryParams params) {
  // The copy goes out with the request; `params` stays behind because both error paths below look
  // up the secrets in it.
  QueryParams sent = params;
  Result<net::Response, ApiError> response =
      co_await fetch_reply(std::move(client), method, std::move(url), std::move(sent));
  if (!response) co_return fail(without_secrets(std::move(response).error(), params));
  const std::uint16_t status = response->head.status;
  std::string bytes = std::move(response->body);
  ParsedBody body;
  // The size is read before the bytes are moved into either branch.
  if (bytes.size() > blocking_parse_threshold) {
    // Parsing tens of megabytes on a worker would stall every other task on it.
    auto parse = [bytes = std::move(bytes)]() mutable { return parse_body(std::move(bytes)); };
    body = co_await net::run_blocking(std::move(parse));
  } else {
    body = parse_body(std::move(bytes));
  }
  Result<void, ApiError> checked = check_response(status, body);
  if (!checked) co_return fail(without_secrets(std::move(checked).error(), params));
  // A successful status with a body that did not parse gets here too, its parse error still in
  // body.document, so the caller must test the document before using it.
  co_return body;
}

// Because a parse error alone does not fail send_parsed, a 2xx reply with a body that is not JSON
// counts as success here.
net::Task<Result<void, ApiError>> send_checked(ApiClient client, Method method, std::string url,
                                               QueryParams params) {
  Result<ParsedBody, ApiError> body =
      co_await send_parsed(std::move(client), method, std::move(url), std::move(params));
  if (!body) co_return fail(std::move(body).error());
  co_return Result<void, ApiError>{};
}

}  // namespace lumora
