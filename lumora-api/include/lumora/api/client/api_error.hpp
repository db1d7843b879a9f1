#pragma once

// The failure of a service call. No text here is meant for the user: callers map the variant
// to their own messages.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace lumora {

namespace api_error {
// The request could not be sent or its body not read to its end.
struct Offline {
  std::string error{};  // the HTTP client's error text
  bool operator==(const Offline&) const = default;
};
// The status lay outside 200..299.
struct Http {
  std::uint16_t status = 0;
  std::optional<std::string> message{};  // from the JSON body, when it had one
  bool operator==(const Http&) const = default;
};
// A success status, but the body was an object whose "error" member is a text.
struct Api {
  std::string message{};
  bool operator==(const Api&) const = default;
};
// The body was not the expected record.
struct Decode {
  std::string source{};  // the JSON reader's error message
  std::string body{};    // the first decode_body_limit scalar values of the body
  bool operator==(const Decode&) const = default;
};
// The request URL was not a valid absolute URL; nothing was sent.
struct Url {
  std::string kind{};  // the URL parser's error text (never the URL itself)
  bool operator==(const Url&) const = default;
};
}  // namespace api_error

using ApiError = std::variant<api_error::Offline, api_error::Http, api_error::Api,
                              api_error::Decode, api_error::Url>;

inline constexpr std::size_t decode_body_limit = 500;  // scalar values, not bytes

// The Decode failure of a body: keeps its first decode_body_limit scalar values (invalid
// UTF-8 decoded lossily first).
ApiError decode_error(std::string source, std::string_view body);

// The debug form: Offline("..."), Http { status: 404, message: None }, Api("..."),
// Decode { source: "...", body: "..." }, Url("...").
std::string debug_string(const ApiError& error);

}  // namespace lumora
