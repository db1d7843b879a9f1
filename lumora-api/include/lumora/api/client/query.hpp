#pragma once

// Query strings of service requests and the small URL helpers around them. Pure, never fail.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace lumora {

// Parameters sorted by key bytes; a key occurs once. Values are text: "true"/"false" for
// booleans, decimal digits for numbers.
using QueryParams = std::map<std::string, std::string, std::less<>>;

// Builder-style inserts: take the map, set the key (replacing its value), hand the map back.
QueryParams put_param(QueryParams params, std::string_view key, std::string_view value);
QueryParams put_bool_param(QueryParams params, std::string_view key, bool value);
QueryParams put_number_param(QueryParams params, std::string_view key, std::uint64_t value);

// Every byte but ASCII letters, digits and !'()*-._~ as %XX (upper-case hex).
std::string encode_uri_component(std::string_view text);
// encode_uri_component, then @ : $ , ; travel unencoded and a blank becomes "+".
std::string encode_query_component(std::string_view text);
// "key=value" pairs in key order joined with "&", without "?"; "" for an empty map.
std::string encode_query(const QueryParams& params);
// The URL with the query attached after "?" (or "&" when it has a "?"); unchanged when empty.
std::string append_query(std::string_view url, const QueryParams& params);
// The URL without the pieces "key=..." of its query; pieces split at "&" and ";" are joined
// with "&"; text after a second "?" is dropped. Unchanged when there is no "?".
std::string remove_query_param(std::string_view url, std::string_view key);

// The parameters of a text search: "query" (with every "-strict" removed, which sets "strict"
// to "true"), "shuffle", and "source_id" when a source is named.
QueryParams build_search_params(std::string_view query, std::optional<std::uint64_t> source_id,
                                bool shuffle);

}  // namespace lumora
