#pragma once

// The reply records of the photo service and their whole-body readers. Every reader takes the
// body text, requires exactly one JSON object or array (white space around it only) and
// returns the record or api_error::Decode; nothing partly read is returned.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumora/api/client/api_error.hpp"
#include "lumora/api/client/records.hpp"
#include "lumora/api/json/value.hpp"
#include "lumora/base/result.hpp"

namespace lumora {

// The information that comes with a listing page.
struct Meta {
  std::uint32_t count = 0;
  std::string refresh_url{};  // the address of the listing that produced the page
  std::optional<std::uint64_t> search_results_count{};  // none and 0 differ
  bool operator==(const Meta&) const = default;
};

struct SignInResponse {
  std::string integration_token{};
  bool operator==(const SignInResponse&) const = default;
};

// The answer to creating or deleting a collection.
struct CollectionsList {
  std::vector<Collection> collections{};
  bool operator==(const CollectionsList&) const = default;
};

// The newest release; member order is the order of the array form.
struct Release {
  std::string url{};  // for every platform without its own address
  std::optional<std::string> windows_url{};
  std::optional<std::string> linux_url{};
  std::optional<std::string> name{};
  std::optional<std::string> notes{};
  std::string version{};
  bool operator==(const Release&) const = default;
};

// The signed-in user's library.
struct UserData {
  std::vector<Collection> collections{};
  std::string favorites{};  // item ids joined with ","; read by the Raw rule
  std::uint32_t favorites_count = 0;
  bool operator==(const UserData&) const = default;
};

// The start-up reply.
struct Bootstrap {
  std::vector<Source> sources{};
  std::vector<Item> items{};
  Meta meta{};
  bool operator==(const Bootstrap&) const = default;
};

// One page of any photo listing.
struct ItemsPage {
  std::vector<Item> items{};
  Meta meta{};
  bool operator==(const ItemsPage&) const = default;
};

// The bounds of one service reply; past either it is a Decode error, read no further. The
// largest real replies are a user's collections and favourites: a few MiB for some hundreds of
// thousands of photo ids (a list of 500,000 takes 36 MiB as a document); images and downloads
// have bounds of their own.
//
// So a reply costs some 150 MiB at most, whatever its shape: its text (the body as received,
// or a copy in which each invalid byte takes three), dropped once parsed; a document of at most
// max_reply_document_bytes (json::DocumentBudget), and half of that more for a moment while a
// list grows; and the records read from it, whose strings copy the document's. The
// reply-memory benchmark measures the worst shapes.
inline constexpr std::size_t max_reply_body_bytes = std::size_t{8} << 20;  // as received
inline constexpr std::size_t max_reply_document_bytes = std::size_t{48} << 20;

// A reply body decoded lossily and parsed once; the status check and the reader share it.
struct ParsedBody {
  // The first characters of the text (invalid UTF-8 became U+FFFD), as many as a Decode error
  // keeps: the document holds the rest.
  std::string start{};
  Result<json::Value> document = json::Value{};  // the strict parse of the text
};
// The body as received. Valid UTF-8 becomes the text without a copy; a body of more than
// max_reply_body_bytes is not decoded and its document is an error.
ParsedBody parse_body(std::string bytes);
// A text as it stands, its UTF-8 checked strictly: what the readers of text parse.
ParsedBody parse_text(std::string_view text);

// Its Decode failure carries no body: a sign-in reply may hold the token.
Result<SignInResponse, ApiError> read_sign_in_response(std::string_view body);
Result<Bootstrap, ApiError> read_bootstrap(std::string_view body);
Result<UserData, ApiError> read_user_data(std::string_view body);
Result<ItemsPage, ApiError> read_items_page(std::string_view body);
Result<CollectionsList, ApiError> read_collections_list(std::string_view body);
Result<Release, ApiError> read_release(std::string_view body);

// The same readers on a body parsed already.
Result<SignInResponse, ApiError> read_sign_in_response(const ParsedBody& body);
Result<Bootstrap, ApiError> read_bootstrap(const ParsedBody& body);
Result<UserData, ApiError> read_user_data(const ParsedBody& body);
Result<ItemsPage, ApiError> read_items_page(const ParsedBody& body);
Result<CollectionsList, ApiError> read_collections_list(const ParsedBody& body);
Result<Release, ApiError> read_release(const ParsedBody& body);

// One Meta in object or array form (the "meta" member of Bootstrap and ItemsPage).
Result<Meta> read_meta(const json::Value& value);

}  // namespace lumora
