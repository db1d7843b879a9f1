/*
 * Turns the body of a reply into a typed record or a decode error. Reading has two stages:
 * parse_body or parse_text produces a ParsedBody, which holds the start of the text beside the
 * parsed document or the reason there is none, and a public reader then runs its value reader over
 * that document. read_reply joins the stages and turns a failure of either into an ApiError. The
 * value readers are field tables for json::read_record and take their lists from the record
 * readers. Sign-in replies alone ask for the body to be left out of errors.
 */
#include "lumora/api/client/replies.hpp"

#include <fmt/format.h>

#include <array>
#include <utility>

#include "lumora/api/json/reader.hpp"
#include "lumora/api/json/record.hpp"
#include "lumora/api/text/text.hpp"

namespace lumora {

namespace {

using json::field;
using json::Presence;

// Decides what a decode error may quote: Keep passes on the start of the body, Drop passes on none
// of it and also cuts literals from the record reader's message.
enum class BodyInError {
  Keep,
  Drop,  // the body may hold a secret
};

// The reader names a number of the wrong kind by its literal ("invalid value: 123, expected
// ..."), which in a reply that may hold a secret could be the secret.
std::string without_literal(std::string message) {
  static constexpr std::string_view marker = "invalid value: ";
  static constexpr std::string_view end_marker = ", expected";
  // "invalid value: 123, expected a string" becomes "invalid value, expected a string". The cut
  // takes the colon with it, so the marker is gone from that spot and the search can go on from
  // there without finding it again.
  for (auto at = message.find(marker); at != std::string::npos; at = message.find(marker, at)) {
    const auto start = at + marker.size() - 2;  // keeps "invalid value"
    const auto end = message.find(end_marker, start);
    // With no end marker the literal's end is unknown, so the whole rest of the message goes.
    message.erase(start, end == std::string::npos ? std::string::npos : end - start);
    at = start;
  }
  return message;
}

// One JSON value, white space around it only, read as the record; any failure carries the
// reader's message and the start of the body.
template <typename Record>
Result<Record, ApiError> read_reply(const ParsedBody& body,
                                    Result<Record> (*read)(const json::Value&),
                                    BodyInError body_in_error = BodyInError::Keep) {
  const std::string_view kept =
      body_in_error == BodyInError::Keep ? std::string_view(body.start) : std::string_view();
  // Must come before the document is dereferenced below. A body refused for its size ends here
  // too, since parse_body stores that refusal as the document's error.
  if (!body.document) return fail(decode_error(body.document.error().message, kept));
  auto record = read(*body.document);
  if (!record) {
    std::string message = std::move(record).error().message;
    if (body_in_error == BodyInError::Drop) message = without_literal(std::move(message));
    return fail(decode_error(std::move(message), kept));
  }
  return std::move(*record);
}

Result<SignInResponse> read_sign_in_value(const json::Value& value) {
  static const std::array<json::Field<SignInResponse>, 1> fields{
      field("integration_token", &SignInResponse::integration_token, json::read_string),
  };
  return json::read_record<SignInResponse>(value, fields);
}

// All three members are optional, so an empty object is not refused for lacking one.
Result<Bootstrap> read_bootstrap_value(const json::Value& value) {
  static const std::array<json::Field<Bootstrap>, 3> fields{
      field("sources", &Bootstrap::sources, read_source, Presence::Optional),
      field("items", &Bootstrap::items, read_json_api_item, Presence::Optional),
      field("meta", &Bootstrap::meta, read_meta, Presence::Optional),
  };
  return json::read_record<Bootstrap>(value, fields);
}

// Only "collections" is required. The favorites may come as a string or as an array;
// read_json_opt_raw brings both to one string.
Result<UserData> read_user_data_value(const json::Value& value) {
  static const std::array<json::Field<UserData>, 3> fields{
      field("collections", &UserData::collections, read_collection),
      field("favorites", &UserData::favorites, read_json_opt_raw, Presence::Optional),
      field("favorites_count", &UserData::favorites_count, json::read_u32, Presence::Optional),
  };
  return json::read_record<UserData>(value, fields);
}

Result<ItemsPage> read_items_page_value(const json::Value& value) {
  static const std::array<json::Field<ItemsPage>, 2> fields{
      field("items", &ItemsPage::items, read_json_api_item, Presence::Optional),
      field("meta", &ItemsPage::meta, read_meta, Presence::Optional),
  };
  return json::read_record<ItemsPage>(value, fields);
}

Result<CollectionsList> read_collections_list_value(const json::Value& value) {
  static const std::array<json::Field<CollectionsList>, 1> fields{
      field("collections", &CollectionsList::collections, read_collection),
  };
  return json::read_record<CollectionsList>(value, fields);
}

Result<Release> read_release_value(const json::Value& value) {
  // "url" comes before "version", so a reply without both names "url".
  static const std::array<json::Field<Release>, 6> fields{
      field("url", &Release::url, json::read_string),
      field("windows_url", &Release::windows_url, json::read_opt_string, Presence::Optional),
      field("linux_url", &Release::linux_url, json::read_opt_string, Presence::Optional),
      field("name", &Release::name, json::read_opt_string, Presence::Optional),
      field("notes", &Release::notes, json::read_opt_string, Presence::Optional),
      field("version", &Release::version, json::read_string),
  };
  return json::read_record<Release>(value, fields);
}

}  // namespace

// Stands outside the unnamed namespace because the tables above already use it through its earlier
// declaration. No member is required.
Result<Meta> read_meta(const json::Value& value) {
  static const std::array<json::Field<Meta>, 3> fields{
      field("count", &Meta::count, json::read_u32, Presence::Optional),
      field("refresh_url", &Meta::refresh_url, json::read_string, Presence::Optional),
      field("search_results_count", &Meta::search_results_count, json::read_opt_u64,
            Presence::Optional),
  };
  return json::read_record<Meta>(value, fields);
}

namespace {

// What a Decode error keeps of a body: decode_body_limit scalar values take at most four bytes
// each.
constexpr std::size_t start_bytes = decode_body_limit * 4 + 4;

// The cut may fall inside a character, but only past the part an error keeps: if decode_body_limit
// were 10, the 44 bytes would still hold at least 11 whole characters. The start is a copy, so it
// does not depend on the caller's text.
ParsedBody parsed(std::string_view text) {
  return ParsedBody{.start = std::string(text.substr(0, start_bytes)),
                    .document = json::parse_strict(
                        text, json::DocumentBudget{.bytes = max_reply_document_bytes})};
}

}  // namespace

// The size is checked first, so a body over the limit is neither repaired as a whole nor parsed;
// one of exactly the limit still passes. Even then the start is kept, so the error can show what
// arrived.
ParsedBody parse_body(std::string bytes) {
  if (bytes.size() > max_reply_body_bytes) {
    return ParsedBody{
        .start = text::decode_lossy(std::string_view(bytes).substr(0, start_bytes)),
        .document = fail(Error{fmt::format("reply larger than {} bytes", max_reply_body_bytes)})};
  }
  // Only invalid UTF-8 is rewritten; the size limit above applies to the bytes as received, not to
  // the repaired text.
  if (!text::is_valid_utf8(bytes)) bytes = text::decode_lossy(bytes);
  return parsed(bytes);
}

// Applies neither the body size limit nor the UTF-8 repair of parse_body; the document budget in
// parsed still holds.
ParsedBody parse_text(std::string_view text) { return parsed(text); }

// This and the five overloads after it parse the text and pass it to the ParsedBody overload of
// the same name, so rules set there, such as dropping the body of a sign-in reply, hold for both
// forms.
Result<SignInResponse, ApiError> read_sign_in_response(std::string_view body) {
  return read_sign_in_response(parse_text(body));
}

Result<Bootstrap, ApiError> read_bootstrap(std::string_view body) {
  return read_bootstrap(parse_text(body));
}

Result<UserData, ApiError> read_user_data(std::string_view body) {
  return read_user_data(parse_text(body));
}

Result<ItemsPage, ApiError> read_items_page(std::string_view body) {
  return read_items_page(parse_text(body));
}

Result<CollectionsList, ApiError> read_collections_list(std::string_view body) {
  return read_collections_list(parse_text(body));
}

Result<Release, ApiError> read_release(std::string_view body) {
  return read_release(parse_text(body));
}

Result<SignInResponse, ApiError> read_sign_in_response(const ParsedBody& body) {
  // A sign-in reply that fails to read may still hold the token, which must not travel into
  // an error text.
  return read_reply<SignInResponse>(body, read_sign_in_value, BodyInError::Drop);
}

Result<Bootstrap, ApiError> read_bootstrap(const ParsedBody& body) {
  return read_reply<Bootstrap>(body, read_bootstrap_value);
}

Result<UserData, ApiError> read_user_data(const ParsedBody& body) {
  return read_reply<UserData>(body, read_user_data_value);
}

Result<ItemsPage, ApiError> read_items_page(const ParsedBody& body) {
  return read_reply<ItemsPage>(body, read_items_page_value);
}

Result<CollectionsList, ApiError> read_collections_list(const ParsedBody& body) {
  return read_reply<CollectionsList>(body, read_collections_list_value);
}

Result<Release, ApiError> read_release(const ParsedBody& body) {
  return read_reply<Release>(body, read_release_value);
}

}  // namespace lumora
