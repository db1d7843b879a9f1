#include "lumora/api/client/api_error.hpp"

#include <string>
#include <string_view>

#include "lumora/api/json/writer.hpp"
#include "lumora/api/text/text.hpp"
#include "lumora/base/overloaded.hpp"

namespace lumora {

ApiError decode_error(std::string source, std::string_view body) {
  // A scalar value takes at most four bytes, so this prefix holds the first 500 whole ones
  // even when a sequence is cut at its end; decoding only the prefix keeps a huge body cheap.
  constexpr std::size_t prefix_bytes = decode_body_limit * 4 + 4;
  const std::string decoded = text::decode_lossy(body.substr(0, prefix_bytes));
  return api_error::Decode{.source = std::move(source),
                           .body = text::first_scalars(decoded, decode_body_limit)};
}

std::string debug_string(const ApiError& error) {
  return std::visit(
      Overloaded{
          [](const api_error::Offline& e) { return "Offline(" + json::quote(e.error) + ")"; },
          [](const api_error::Http& e) {
            return "Http { status: " + std::to_string(e.status) +
                   ", message: " + (e.message ? json::quote(*e.message) : std::string("none")) +
                   " }";
          },
          [](const api_error::Api& e) { return "Api(" + json::quote(e.message) + ")"; },
          [](const api_error::Decode& e) {
            return "Decode { source: " + json::quote(e.source) + ", body: " + json::quote(e.body) +
                   " }";
          },
          [](const api_error::Url& e) { return "Url(" + json::quote(e.kind) + ")"; },
      },
      error);
}

}  // namespace lumora
