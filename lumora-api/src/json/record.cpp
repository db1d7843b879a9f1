/*
 * Turns parsed JSON values into typed results, or into an error saying what was found and what was
 * expected. The scalar readers check a value's kind and, where needed, its range, and share one
 * helper for their errors. The record reader matches array positions or object names to a list of
 * names and passes each match to a callback by index.
 */
#include "lumora/api/json/record.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <limits>

namespace lumora::json {
namespace {

// A number is shown by its literal, as in "invalid value: -3, expected an unsigned 64-bit
// integer"; other values only by kind, which keeps a string's content out of the message.
Error mismatch(const Value& value, std::string_view expected) {
  if (value.is_number()) {
    return Error{fmt::format("invalid value: {}, expected {}", value.as_number().text, expected)};
  }
  return Error{fmt::format("invalid type: {}, expected {}", value.kind_name(), expected)};
}

}  // namespace

// Goes by the literal's kind, not its worth: the reader stores 5.0 and 1e3 as floats, so both are
// refused here.
Result<std::uint64_t> read_u64(const Value& value) {
  if (value.is_number() && value.as_number().kind == Number::Kind::Unsigned) {
    return value.as_number().unsigned_value;
  }
  return fail(mismatch(value, "an unsigned 64-bit integer"));
}

Result<std::uint32_t> read_u32(const Value& value) {
  if (value.is_number() && value.as_number().kind == Number::Kind::Unsigned &&
      value.as_number().unsigned_value <= std::numeric_limits<std::uint32_t>::max()) {
    return static_cast<std::uint32_t>(value.as_number().unsigned_value);
  }
  return fail(mismatch(value, "an unsigned 32-bit integer"));
}

Result<std::int64_t> read_i64(const Value& value) {
  if (value.is_number()) {
    const Number& number = value.as_number();
    if (number.kind == Number::Kind::Negative) return number.negative_value;
    // Compared as unsigned, so the cast below cannot wrap: 9223372036854775807 passes,
    // 9223372036854775808 fails.
    if (number.kind == Number::Kind::Unsigned &&
        number.unsigned_value <=
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return static_cast<std::int64_t>(number.unsigned_value);
    }
  }
  return fail(mismatch(value, "a signed 64-bit integer"));
}

// Takes integers too, at a double's precision: 9007199254740993 comes back as 9007199254740992.
Result<double> read_f64(const Value& value) {
  if (!value.is_number()) return fail(mismatch(value, "a number"));
  return value.as_number().float_value;
}

Result<float> read_f32(const Value& value) {
  if (!value.is_number()) return fail(mismatch(value, "a number"));
  // From the literal itself: rounding through the double could land on the wrong float.
  const std::string& text = value.as_number().text;
  float result = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result);
  if (error == std::errc() && end == text.data() + text.size()) return result;
  // Out of range: magnitudes too small go to zero or a subnormal, too large fail.
  result = static_cast<float>(value.as_number().float_value);
  // 1e39 is finite as a double but infinite as a float, so it fails; 1e-60 has become zero and
  // passes.
  if (!std::isfinite(result)) return fail(mismatch(value, "a number within 32-bit float range"));
  return result;
}

Result<bool> read_bool(const Value& value) {
  if (!value.is_bool()) return fail(mismatch(value, "a boolean"));
  return value.as_bool();
}

Result<std::string> read_string(const Value& value) {
  if (!value.is_string()) return fail(mismatch(value, "a string"));
  return value.as_string();
}

Result<std::optional<std::uint64_t>> read_opt_u64(const Value& value) {
  return read_optional(value, read_u64);
}

Result<std::optional<std::uint32_t>> read_opt_u32(const Value& value) {
  return read_optional(value, read_u32);
}

Result<std::optional<double>> read_opt_f64(const Value& value) {
  return read_optional(value, read_f64);
}

Result<std::optional<std::string>> read_opt_string(const Value& value) {
  return read_optional(value, read_string);
}

namespace detail {

// Index i means the same member in names, presences and read_field. The first error ends the walk,
// when read_field may already have run for earlier members.
Result<void> read_record_members(
    const Value& value, std::span<const std::string_view> names,
    std::span<const Presence> presences,
    const std::function<Result<void>(std::size_t, const Value&)>& read_field) {
  // Nested records each add their name on the way out, giving a path such as "outer: inner:
  // invalid type: null, expected a string".
  const auto read_one = [&](std::size_t index, const Value& member) -> Result<void> {
    auto done = read_field(index, member);
    if (!done) return fail(Error{fmt::format("{}: {}", names[index], done.error().message)});
    return {};
  };
  const auto missing = [&](std::size_t index) {
    return Error{fmt::format("missing member \"{}\"", names[index])};
  };

  if (value.is_array()) {
    const Array& values = value.as_array();
    if (values.size() > names.size()) {
      return fail(Error{fmt::format("invalid length {}, expected at most {} values", values.size(),
                                    names.size())});
    }
    // With three names and two values, the first two are read and the third only must not be
    // Required.
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i < values.size()) {
        if (auto done = read_one(i, values[i]); !done) return done;
      } else if (presences[i] == Presence::Required) {
        return fail(missing(i));
      }
    }
    return {};
  }

  if (!value.is_object()) return fail(mismatch(value, "an object or an array"));
  std::vector<bool> seen(names.size(), false);
  for (const auto& [name, member] : value.as_object()) {
    std::size_t index = 0;
    while (index < names.size() && names[index] != name) ++index;
    if (index == names.size()) continue;  // unknown members are skipped
    // A repeated known member fails before its second value is read; repeated unknown ones were
    // skipped above.
    if (seen[index]) return fail(Error{fmt::format("duplicate member \"{}\"", name)});
    seen[index] = true;
    if (auto done = read_one(index, member); !done) return done;
  }
  // Waits until all members are read, since they may come in any order. An absent optional member
  // gets no read_field call.
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!seen[i] && presences[i] == Presence::Required) return fail(missing(i));
  }
  return {};
}

}  // namespace detail
}  // namespace lumora::json
