#pragma once

// Photo records in the program's own JSON files (the download ledger, metadata files).
// Writers put every member in declaration order, an absent value as null. Readers apply
// exactly the rules of service replies (lumora/api/client/records.hpp).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lumora/api/client/records.hpp"
#include "lumora/api/json/value.hpp"
#include "lumora/api/json/writer.hpp"
#include "lumora/base/result.hpp"

namespace lumora {

// Records as objects, where the writer expects a value. Cannot fail.
void write_json_item(const Item& item, json::Writer& writer);
void write_json_author(const Author& author, json::Writer& writer);
void write_json_source(const Source& source, json::Writer& writer);

// One member of the object being written: key, then value.
void write_json_field_u64(json::Writer& writer, std::string_view key, std::uint64_t value);
void write_json_field_i64(json::Writer& writer, std::string_view key, std::int64_t value);
void write_json_field_opt_u32(json::Writer& writer, std::string_view key,
                              std::optional<std::uint32_t> value);
void write_json_field_opt_u64(json::Writer& writer, std::string_view key,
                              std::optional<std::uint64_t> value);
// Null when absent or not finite.
void write_json_field_opt_f64(json::Writer& writer, std::string_view key,
                              std::optional<double> value);
void write_json_field_string(json::Writer& writer, std::string_view key, std::string_view value);
void write_json_field_opt_string(json::Writer& writer, std::string_view key,
                                 const std::optional<std::string>& value);
void write_json_field_opt_author(json::Writer& writer, std::string_view key,
                                 const std::optional<Author>& value);
void write_json_field_opt_source(json::Writer& writer, std::string_view key,
                                 const std::optional<Source>& value);
void write_json_field_item(json::Writer& writer, std::string_view key, const Item& value);
// Fails with json::invalid_path_message, writing nothing, when the path is not valid UTF-8.
Result<void> write_json_field_path(json::Writer& writer, std::string_view key,
                                   const std::filesystem::path& value);

// Stored copies, object or array form.
Result<Item> read_json_item(const json::Value& value);
Result<std::optional<Author>> read_json_opt_author(const json::Value& value);  // null: none
Result<std::optional<Source>> read_json_opt_source(const json::Value& value);  // null: none

// A deep copy that shares nothing with `item`.
Item clone_item(const Item& item);

}  // namespace lumora
