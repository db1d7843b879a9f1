/*
 * Turns parsed JSON values into author, item, source and collection records. Each record reader
 * keeps a table that ties a JSON name to a member and to the reader for its value, and
 * json::read_record works through that table; the list readers hand a record reader to
 * json::read_list. Readers nest in the same way: an item reads its author through read_opt_author,
 * and a collection reads its flat item list through read_json_opt_raw, which brings null, a string
 * or an array to one comma-separated string.
 */
#include "lumora/api/client/records.hpp"

#include <array>
#include <string>
#include <vector>

#include "lumora/api/json/reader.hpp"
#include "lumora/api/json/record.hpp"
#include "lumora/api/json/writer.hpp"

namespace lumora {

namespace {

using json::field;
using json::Presence;

// The JSON text of a number element of a Raw list: integers as plain digits, anything else
// in the shortest form that reads back as the same double.
std::string number_piece(const json::Number& number) {
  switch (number.kind) {
    case json::Number::Kind::Unsigned:
      return std::to_string(number.unsigned_value);
    case json::Number::Kind::Negative:
      return std::to_string(number.negative_value);
    case json::Number::Kind::Float:
      return json::format_f64(number.float_value);
  }
  // Reached only if kind holds none of the values above; without it such a number would run off
  // the end of a function that must return a string.
  return json::format_f64(number.float_value);
}

}  // namespace

// No member is required, so an author object may lack any of the four. The table is a
// function-local static: built on the first call, even if several threads arrive at once, and
// reused after that.
Result<Author> read_author(const json::Value& value) {
  static const std::array<json::Field<Author>, 4> fields{
      field("id", &Author::id, json::read_opt_u64, Presence::Optional),
      field("name", &Author::name, json::read_opt_string, Presence::Optional),
      field("photo_url", &Author::photo_url, json::read_opt_string, Presence::Optional),
      field("page_url", &Author::page_url, json::read_opt_string, Presence::Optional),
  };
  return json::read_record<Author>(value, fields);
}

Result<std::optional<Author>> read_opt_author(const json::Value& value) {
  return json::read_optional<Author>(value, read_author);
}

// Only id, extension, preview_url and full_url must be present; the other nine may be missing. The
// array length is spelled out, so a new entry without a larger number does not compile.
Result<Item> read_item(const json::Value& value) {
  // Declaration order: the array form and the order in which missing members are reported.
  static const std::array<json::Field<Item>, 13> fields{
      field("id", &Item::id, json::read_u64),
      field("extension", &Item::extension, json::read_string),
      // Missing gives 0, but null fails: read_i64 refuses null.
      field("license_id", &Item::license_id, json::read_i64, Presence::Optional),
      field("preview_url", &Item::preview_url, json::read_string),
      field("preview_width", &Item::preview_width, json::read_opt_u32, Presence::Optional),
      field("preview_height", &Item::preview_height, json::read_opt_u32, Presence::Optional),
      field("preview_ratio", &Item::preview_ratio, json::read_opt_f64, Presence::Optional),
      field("full_url", &Item::full_url, json::read_string),
      field("source_id", &Item::source_id, json::read_opt_u64, Presence::Optional),
      field("description", &Item::description, json::read_opt_string, Presence::Optional),
      field("link", &Item::link, json::read_opt_string, Presence::Optional),
      field("primary_color", &Item::primary_color, json::read_opt_string, Presence::Optional),
      field("author", &Item::author, read_opt_author, Presence::Optional),
  };
  return json::read_record<Item>(value, fields);
}

Result<Source> read_source_record(const json::Value& value) {
  static const std::array<json::Field<Source>, 3> fields{
      field("id", &Source::id, json::read_u64),
      field("title", &Source::title, json::read_string),
      field("url", &Source::url, json::read_opt_string, Presence::Optional),
  };
  return json::read_record<Source>(value, fields);
}

Result<Collection> read_collection_record(const json::Value& value) {
  static const std::array<json::Field<Collection>, 4> fields{
      field("id", &Collection::id, json::read_u64),
      field("title", &Collection::title, json::read_string),
      field("items_flat", &Collection::items_flat, read_json_opt_raw, Presence::Optional),
      field("items_count", &Collection::items_count, json::read_u32, Presence::Optional),
  };
  return json::read_record<Collection>(value, fields);
}

Result<std::vector<Item>> read_json_api_item(const json::Value& value) {
  return json::read_list<Item>(value, read_item);
}

Result<std::vector<Source>> read_source(const json::Value& value) {
  return json::read_list<Source>(value, read_source_record);
}

Result<std::vector<Collection>> read_collection(const json::Value& value) {
  return json::read_list<Collection>(value, read_collection_record);
}

// Null and an empty array both give an empty string, so a caller cannot tell them apart. A string
// comes back whole. An array such as ["a", 7, null, "b"] gives "a,7,b".
Result<std::string> read_json_opt_raw(const json::Value& value) {
  if (value.is_null()) return std::string();
  if (value.is_string()) return value.as_string();
  if (!value.is_array()) {
    return fail(Error{"invalid type: " + std::string(value.kind_name()) +
                      ", expected a string, an array or null"});
  }
  std::string joined;
  // Tracked apart from joined, because the first piece may itself be empty: ["", "a"] gives ",a",
  // and a test for an empty joined would lose that comma.
  bool first = true;
  for (const json::Value& element : value.as_array()) {
    // Only strings and numbers give a piece; other elements give none, not an empty one.
    std::string piece;
    if (element.is_string()) {
      piece = element.as_string();
    } else if (element.is_number()) {
      piece = number_piece(element.as_number());
    } else {
      // Leaves first as it is, so [null, "a"] gives "a" without a leading comma.
      continue;
    }
    if (!first) joined.push_back(',');
    joined += piece;
    first = false;
  }
  return joined;
}

}  // namespace lumora
