#pragma once

// The strict JSON document: members keep their order and repeated names, numbers keep the
// kind of their literal so that integer widths can be checked exactly.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace lumora::json {

struct Number {
  enum class Kind {
    Unsigned,  // an integer literal from 0 to 2^64-1
    Negative,  // an integer literal from -2^63 to -1
    Float,     // anything else: a fraction, an exponent, or an integer outside both ranges
  };
  Kind kind = Kind::Unsigned;
  std::uint64_t unsigned_value = 0;  // Kind::Unsigned
  std::int64_t negative_value = 0;   // Kind::Negative
  double float_value = 0;            // every kind: the nearest double
  std::string text;                  // the literal as written

  // True when the literal has neither fraction nor exponent (also for out-of-range integers).
  bool is_integer_literal() const;
  bool operator==(const Number&) const = default;
};

class Value;
using Array = std::vector<Value>;
using Member = std::pair<std::string, Value>;
using Object = std::vector<Member>;  // document order, repeated names kept

class Value {
 public:
  enum class Kind { Null, Bool, Number, String, Array, Object };

  Value() = default;  // null
  static Value boolean(bool value);
  static Value number(Number value);
  static Value string(std::string value);
  static Value array(Array elements);
  static Value object(Object members);

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool is_null() const { return kind() == Kind::Null; }
  bool is_bool() const { return kind() == Kind::Bool; }
  bool is_number() const { return kind() == Kind::Number; }
  bool is_string() const { return kind() == Kind::String; }
  bool is_array() const { return kind() == Kind::Array; }
  bool is_object() const { return kind() == Kind::Object; }

  // Accessors of the held kind; calling one for another kind is the caller's mistake.
  bool as_bool() const;
  const Number& as_number() const;
  const std::string& as_string() const;
  const Array& as_array() const;
  const Object& as_object() const;

  // Generic look-up in an object: the value of the last member with this name, or nullptr
  // (also when this is not an object).
  const Value* find_last(std::string_view name) const;

  // A short name of the kind for diagnostics: "null", "a boolean", "a number", ...
  std::string_view kind_name() const;

  bool operator==(const Value&) const;

 private:
  // One alternative per kind, in the order of Kind: a document holds one of these per value.
  std::variant<std::monostate, bool, Number, std::string, Array, Object> data_;
};

}  // namespace lumora::json
