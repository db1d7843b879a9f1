#pragma once

// The photo records every part of the program shares, and their readers for service replies.
// Reading is strict (see lumora/api/json/record.hpp): exact kinds, integer widths, no member
// twice, object or array form.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lumora/api/json/value.hpp"
#include "lumora/base/result.hpp"

namespace lumora {

// The photographer; every member may be absent, and an author with none is still an author.
struct Author {
  std::optional<std::uint64_t> id{};
  std::optional<std::string> name{};
  std::optional<std::string> photo_url{};
  std::optional<std::string> page_url{};
  bool operator==(const Author&) const = default;
};

// One photo. Member order is the order of the array form and of the local-file writer.
struct Item {
  std::uint64_t id = 0;
  std::string extension{};      // of the full-size file, without the dot
  std::int64_t license_id = 0;  // 1 CC0, 2 public domain, 3+ custom; 0 and below: unknown
  std::string preview_url{};
  std::optional<std::uint32_t> preview_width{};   // pixels
  std::optional<std::uint32_t> preview_height{};  // pixels
  std::optional<double> preview_ratio{};          // width / height
  std::string full_url{};
  std::optional<std::uint64_t> source_id{};
  std::optional<std::string> description{};
  std::optional<std::string> link{};
  std::optional<std::string> primary_color{};
  std::optional<Author> author{};
  bool operator==(const Item&) const = default;
};

// A site the service gathers photos from.
struct Source {
  std::uint64_t id = 0;
  std::string title{};
  std::optional<std::string> url{};
  bool operator==(const Source&) const = default;
};

// A collection of the signed-in user.
struct Collection {
  std::uint64_t id = 0;
  std::string title{};
  std::string items_flat{};  // item ids joined with ","; read by the Raw rule
  std::uint32_t items_count = 0;
  bool operator==(const Collection&) const = default;
};

// One record in object or array form.
Result<Item> read_item(const json::Value& value);
Result<Author> read_author(const json::Value& value);
Result<Source> read_source_record(const json::Value& value);
Result<Collection> read_collection_record(const json::Value& value);
Result<std::optional<Author>> read_opt_author(const json::Value& value);  // null: none

// Lists: a JSON array, the first failing element fails the whole list.
Result<std::vector<Item>> read_json_api_item(const json::Value& value);
Result<std::vector<Source>> read_source(const json::Value& value);
Result<std::vector<Collection>> read_collection(const json::Value& value);

// The Raw rule: null gives "", a string stays as it is, an array gives its string elements
// and the JSON text of its number elements joined with "," (other elements give no piece);
// any other value fails.
Result<std::string> read_json_opt_raw(const json::Value& value);

}  // namespace lumora
