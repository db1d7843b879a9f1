#pragma once

// Reading records by the strict rules shared by every service reply and local file:
// - a record is an object (members in any order, unknown names skipped, a known name given
//   twice fails) or an array of its member values in declaration order (no more elements
//   than fields; missing trailing fields take their defaults);
// - a required field that did not come fails; the first one in declaration order is reported;
// - null is accepted only where the field's value reader accepts it (the optional readers).

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lumora/api/json/value.hpp"
#include "lumora/base/result.hpp"

namespace lumora::json {

// Value readers: exact kinds, integers only as integer literals within their width.
Result<std::uint64_t> read_u64(const Value& value);
Result<std::uint32_t> read_u32(const Value& value);
Result<std::int64_t> read_i64(const Value& value);
Result<double> read_f64(const Value& value);  // any number, integers to the nearest double
Result<float> read_f32(const Value& value);   // any number, to the nearest float
Result<bool> read_bool(const Value& value);
Result<std::string> read_string(const Value& value);

// Null gives none; anything else goes through `read`.
template <typename T>
Result<std::optional<T>> read_optional(const Value& value, Result<T> (*read)(const Value&)) {
  if (value.is_null()) return std::optional<T>{};
  auto inner = read(value);
  if (!inner) return fail(inner.error());
  return std::optional<T>(std::move(*inner));
}

Result<std::optional<std::uint64_t>> read_opt_u64(const Value& value);
Result<std::optional<std::uint32_t>> read_opt_u32(const Value& value);
Result<std::optional<double>> read_opt_f64(const Value& value);
Result<std::optional<std::string>> read_opt_string(const Value& value);

enum class Presence {
  Required,  // a record without it fails
  Optional,  // a record without it keeps the member's default
};

template <typename Record>
struct Field {
  std::string_view name;
  Presence presence = Presence::Required;
  // Reads the value into the record; null handling is the reader's.
  std::function<Result<void>(const Value&, Record&)> read;
};

// A field bound to a member and a value reader: field("id", &Item::id, read_u64).
template <typename Record, typename T, typename U>
Field<Record> field(std::string_view name, T Record::*member, Result<U> (*read)(const Value&),
                    Presence presence = Presence::Required) {
  return Field<Record>{.name = name,
                       .presence = presence,
                       .read = [member, read](const Value& value, Record& record) -> Result<void> {
                         auto parsed = read(value);
                         if (!parsed) return fail(parsed.error());
                         record.*member = std::move(*parsed);
                         return {};
                       }};
}

namespace detail {
// Shared driver: `read_field(i, value)` reads field i; returns the first failure.
Result<void> read_record_members(
    const Value& value, std::span<const std::string_view> names,
    std::span<const Presence> presences,
    const std::function<Result<void>(std::size_t, const Value&)>& read_field);
}  // namespace detail

// Reads a record in object or array form; members that do not come keep their value in
// `defaults`.
template <typename Record>
Result<Record> read_record(const Value& value, std::span<const Field<Record>> fields,
                           Record defaults = {}) {
  std::vector<std::string_view> names;
  std::vector<Presence> presences;
  names.reserve(fields.size());
  presences.reserve(fields.size());
  for (const auto& f : fields) {
    names.push_back(f.name);
    presences.push_back(f.presence);
  }
  Record record = std::move(defaults);
  auto done = detail::read_record_members(
      value, names, presences,
      [&](std::size_t index, const Value& member) { return fields[index].read(member, record); });
  if (!done) return fail(done.error());
  return record;
}

// A JSON array read element by element; the first failing element fails the list.
template <typename T>
Result<std::vector<T>> read_list(const Value& value,
                                 const std::function<Result<T>(const Value&)>& read_element) {
  if (!value.is_array()) {
    return fail(Error{std::string("invalid type: ") + std::string(value.kind_name()) +
                      ", expected an array"});
  }
  std::vector<T> list;
  list.reserve(value.as_array().size());
  for (const Value& element : value.as_array()) {
    auto parsed = read_element(element);
    if (!parsed) return fail(parsed.error());
    list.push_back(std::move(*parsed));
  }
  return list;
}

}  // namespace lumora::json
