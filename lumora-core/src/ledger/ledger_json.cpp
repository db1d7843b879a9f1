/*
 * Converts the download ledger to JSON text and back. Writing runs from the ledger through its
 * list to the single entry on one shared writer, and an error passes straight up, so no partial
 * text is returned. Reading parses the whole text first, then maps objects to structs through
 * field tables whose keys must stay equal to the ones written.
 */
#include "lumora/core/ledger/ledger_json.hpp"

#include <array>
#include <filesystem>
#include <utility>

#include "lumora/api/client/local_records.hpp"
#include "lumora/api/json/reader.hpp"
#include "lumora/api/json/record.hpp"

namespace lumora {

namespace {

// On Linux a path is its bytes; the stored text is taken unchanged.
Result<std::filesystem::path> read_json_path(const json::Value& value) {
  auto text = json::read_string(value);
  if (!text) return fail(text.error());
  return std::filesystem::path(std::move(*text));
}

}  // namespace

Result<void> write_json_ledger_entry(const Entry& entry, json::Writer& writer) {
  writer.begin_object();
  write_json_field_item(writer, "item", entry.item);
  write_json_field_opt_source(writer, "source", entry.source);
  // When the path cannot be written the object is left open; write_ledger_json then drops the
  // writer without taking its text.
  if (auto path = write_json_field_path(writer, "path", entry.path); !path) return path;
  write_json_field_string(writer, "downloaded_at", entry.downloaded_at);
  writer.end_object();
  return {};
}

Result<void> write_json_field_entries(json::Writer& writer, std::string_view key,
                                      const std::vector<Entry>& entries) {
  writer.key(key);
  writer.begin_array();
  for (const Entry& entry : entries) {
    // One failing entry fails the whole list, which is why save_ledger filters out paths that are
    // not UTF-8 beforehand.
    if (auto written = write_json_ledger_entry(entry, writer); !written) return written;
  }
  writer.end_array();
  return {};
}

Result<std::string> write_ledger_json(const Ledger& ledger) {
  json::Writer writer;
  writer.begin_object();
  if (auto written = write_json_field_entries(writer, "entries", ledger.entries); !written) {
    return fail(written.error());
  }
  writer.end_object();
  return writer.take();
}

Result<Entry> read_json_ledger_entry(const json::Value& value) {
  using json::Presence;
  // Only the source is marked optional. The table is static, so it is built once and reused for
  // every entry.
  static const std::array<json::Field<Entry>, 4> fields = {
      json::field("item", &Entry::item, read_json_item),
      json::field("source", &Entry::source, read_json_opt_source, Presence::Optional),
      json::field("path", &Entry::path, read_json_path),
      json::field("downloaded_at", &Entry::downloaded_at, json::read_string),
  };
  return json::read_record<Entry>(value, fields);
}

Result<std::vector<Entry>> read_json_entries(const json::Value& value) {
  return json::read_list<Entry>(value, read_json_ledger_entry);
}

Result<Ledger> read_json_ledger(const json::Value& value) {
  static const std::array<json::Field<Ledger>, 1> fields = {
      json::field("entries", &Ledger::entries, read_json_entries, json::Presence::Optional),
  };
  return json::read_record<Ledger>(value, fields);
}

Result<Ledger> parse_ledger_json(std::string_view bytes) {
  // Malformed text and a wrong structure both come back as errors, and read_ledger_file reacts to
  // either by moving the file aside.
  auto document = json::parse_strict(bytes);
  if (!document) return fail(document.error());
  return read_json_ledger(*document);
}

}  // namespace lumora
