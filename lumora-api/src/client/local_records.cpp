/*
 * Writes items, authors and sources as JSON objects through one small helper per field type, and
 * reads them back by handing the value to the shared record readers. Each helper puts out a key
 * and then exactly one value, so it may only be called while an object is open. An absent optional
 * is written as null and not left out, which gives every object of a kind the same keys. Only the
 * path helper can report a failure.
 */
#include "lumora/api/client/local_records.hpp"

#include "lumora/api/json/record.hpp"
#include "lumora/api/text/text.hpp"

namespace lumora {

// The calls fix the order of the keys in the output. The author is nested as an object of its own,
// or null.
void write_json_item(const Item& item, json::Writer& writer) {
  writer.begin_object();
  write_json_field_u64(writer, "id", item.id);
  write_json_field_string(writer, "extension", item.extension);
  write_json_field_i64(writer, "license_id", item.license_id);
  write_json_field_string(writer, "preview_url", item.preview_url);
  write_json_field_opt_u32(writer, "preview_width", item.preview_width);
  write_json_field_opt_u32(writer, "preview_height", item.preview_height);
  write_json_field_opt_f64(writer, "preview_ratio", item.preview_ratio);
  write_json_field_string(writer, "full_url", item.full_url);
  write_json_field_opt_u64(writer, "source_id", item.source_id);
  write_json_field_opt_string(writer, "description", item.description);
  write_json_field_opt_string(writer, "link", item.link);
  write_json_field_opt_string(writer, "primary_color", item.primary_color);
  write_json_field_opt_author(writer, "author", item.author);
  writer.end_object();
}

// All four members are optional, and an author with none of them set is still an object with four
// nulls, which differs from the null written for an item without an author.
void write_json_author(const Author& author, json::Writer& writer) {
  writer.begin_object();
  write_json_field_opt_u64(writer, "id", author.id);
  write_json_field_opt_string(writer, "name", author.name);
  write_json_field_opt_string(writer, "photo_url", author.photo_url);
  write_json_field_opt_string(writer, "page_url", author.page_url);
  writer.end_object();
}

// The id and the title are always present; only the url can be null.
void write_json_source(const Source& source, json::Writer& writer) {
  writer.begin_object();
  write_json_field_u64(writer, "id", source.id);
  write_json_field_string(writer, "title", source.title);
  write_json_field_opt_string(writer, "url", source.url);
  writer.end_object();
}

void write_json_field_u64(json::Writer& writer, std::string_view key, std::uint64_t value) {
  writer.key(key);
  writer.u64(value);
}

// Signed, so a negative number keeps its sign.
void write_json_field_i64(json::Writer& writer, std::string_view key, std::int64_t value) {
  writer.key(key);
  writer.i64(value);
}

void write_json_field_opt_u32(json::Writer& writer, std::string_view key,
                              std::optional<std::uint32_t> value) {
  writer.key(key);
  if (value) {
    // Widening from 32 to 64 bits loses nothing, so the writer's u64 serves both widths.
    writer.u64(*value);
  } else {
    writer.null();
  }
}

void write_json_field_opt_u64(json::Writer& writer, std::string_view key,
                              std::optional<std::uint64_t> value) {
  writer.key(key);
  // Tests presence and not the number: a stored 0 is written as 0, never as null.
  if (value) {
    writer.u64(*value);
  } else {
    writer.null();
  }
}

// Null has two sources here, an absent value and one that is not finite, and a reader of the
// output cannot tell them apart.
void write_json_field_opt_f64(json::Writer& writer, std::string_view key,
                              std::optional<double> value) {
  writer.key(key);
  if (value) {
    writer.f64(*value);  // null when not finite
  } else {
    writer.null();
  }
}

void write_json_field_string(json::Writer& writer, std::string_view key, std::string_view value) {
  writer.key(key);
  writer.string(value);
}

void write_json_field_opt_string(json::Writer& writer, std::string_view key,
                                 const std::optional<std::string>& value) {
  writer.key(key);
  // A present but empty text is written as "", so it stays distinct from an absent one.
  if (value) {
    writer.string(*value);
  } else {
    writer.null();
  }
}

void write_json_field_opt_author(json::Writer& writer, std::string_view key,
                                 const std::optional<Author>& value) {
  writer.key(key);
  if (value) {
    // Writes a whole object in the place of the value, with its own begin and end, so the
    // enclosing object stays balanced.
    write_json_author(*value, writer);
  } else {
    writer.null();
  }
}

void write_json_field_opt_source(json::Writer& writer, std::string_view key,
                                 const std::optional<Source>& value) {
  writer.key(key);
  if (value) {
    write_json_source(*value, writer);
  } else {
    writer.null();
  }
}

void write_json_field_item(json::Writer& writer, std::string_view key, const Item& value) {
  writer.key(key);
  write_json_item(value, writer);
}

// When the check fails the writer is untouched and the enclosing object is still open; the caller
// decides whether to go on or give up the document.
Result<void> write_json_field_path(json::Writer& writer, std::string_view key,
                                   const std::filesystem::path& value) {
  // Checked before the key goes out, so a failure leaves no key without a value behind.
  if (!text::is_valid_utf8(value.native())) {
    return fail(Error{std::string(json::invalid_path_message)});
  }
  writer.key(key);
  return writer.path(value);
}

Result<Item> read_json_item(const json::Value& value) { return read_item(value); }

// Two layers: the Result tells whether reading worked, the optional inside it whether there is an
// author at all. A caller has to test both.
Result<std::optional<Author>> read_json_opt_author(const json::Value& value) {
  return read_opt_author(value);
}

// The same two layers, built from the generic optional reader with read_source_record for a source
// that is present.
Result<std::optional<Source>> read_json_opt_source(const json::Value& value) {
  return json::read_optional<Source>(value, read_source_record);
}

Item clone_item(const Item& item) {
  // Every member is a value type, so a copy owns all its texts and its author.
  return item;
}

}  // namespace lumora
