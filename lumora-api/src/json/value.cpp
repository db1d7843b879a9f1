/*
 * Holds one JSON value as one alternative of a variant. The factories start from a default value
 * and replace its data; the accessors hand back the stored alternative and expect the caller to
 * have checked the kind first.
 */
#include "lumora/api/json/value.hpp"

#include <cassert>

namespace lumora::json {

// Judges the spelling, not the value: -12 is an integer literal, 1e3 and 5.0 are not.
bool Number::is_integer_literal() const { return text.find_first_of(".eE") == std::string::npos; }

Value Value::boolean(bool value) {
  Value v;
  v.data_ = value;
  return v;
}

Value Value::number(Number value) {
  Value v;
  v.data_ = std::move(value);
  return v;
}

Value Value::string(std::string value) {
  Value v;
  v.data_ = std::move(value);
  return v;
}

Value Value::array(Array elements) {
  Value v;
  v.data_ = std::move(elements);
  return v;
}

Value Value::object(Object members) {
  Value v;
  v.data_ = std::move(members);
  return v;
}

// With asserts compiled out, a wrong kind still ends in std::get throwing std::bad_variant_access;
// the same holds for the accessors below.
bool Value::as_bool() const {
  assert(is_bool());
  return std::get<bool>(data_);
}

const Number& Value::as_number() const {
  assert(is_number());
  return std::get<Number>(data_);
}

const std::string& Value::as_string() const {
  assert(is_string());
  return std::get<std::string>(data_);
}

const Array& Value::as_array() const {
  assert(is_array());
  return std::get<Array>(data_);
}

const Object& Value::as_object() const {
  assert(is_object());
  return std::get<Object>(data_);
}

// Searches from the back, so for {"a":1,"a":2} it finds 2. The pointer leads into this value and
// lives no longer than it.
const Value* Value::find_last(std::string_view name) const {
  if (!is_object()) return nullptr;
  const Object& members = as_object();
  for (auto it = members.rbegin(); it != members.rend(); ++it) {
    if (it->first == name) return &it->second;
  }
  return nullptr;
}

std::string_view Value::kind_name() const {
  switch (kind()) {
    case Kind::Null:
      return "null";
    case Kind::Bool:
      return "a boolean";
    case Kind::Number:
      return "a number";
    case Kind::String:
      return "a string";
    case Kind::Array:
      return "an array";
    case Kind::Object:
      return "an object";
  }
  return "a value";
}

// Members compare in order, so {"a":1,"b":2} and {"b":2,"a":1} differ.
bool Value::operator==(const Value& other) const { return data_ == other.data_; }

}  // namespace lumora::json
