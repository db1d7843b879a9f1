#include "lumora/api/json/value.hpp"

#include <cassert>

namespace lumora::json {

bool Number::is_integer_literal() const { return text.find_first_of(".eE") == std::string::npos; }

Value Value::boolean(bool value) {
  Value v;
  v.kind_ = Kind::Bool;
  v.bool_ = value;
  return v;
}

Value Value::number(Number value) {
  Value v;
  v.kind_ = Kind::Number;
  v.number_ = std::move(value);
  return v;
}

Value Value::string(std::string value) {
  Value v;
  v.kind_ = Kind::String;
  v.string_ = std::move(value);
  return v;
}

Value Value::array(Array elements) {
  Value v;
  v.kind_ = Kind::Array;
  v.array_ = std::move(elements);
  return v;
}

Value Value::object(Object members) {
  Value v;
  v.kind_ = Kind::Object;
  v.object_ = std::move(members);
  return v;
}

bool Value::as_bool() const {
  assert(is_bool());
  return bool_;
}

const Number& Value::as_number() const {
  assert(is_number());
  return number_;
}

const std::string& Value::as_string() const {
  assert(is_string());
  return string_;
}

const Array& Value::as_array() const {
  assert(is_array());
  return array_;
}

const Object& Value::as_object() const {
  assert(is_object());
  return object_;
}

const Value* Value::find_last(std::string_view name) const {
  if (!is_object()) return nullptr;
  for (auto it = object_.rbegin(); it != object_.rend(); ++it) {
    if (it->first == name) return &it->second;
  }
  return nullptr;
}

std::string_view Value::kind_name() const {
  switch (kind_) {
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

bool Value::operator==(const Value& other) const {
  if (kind_ != other.kind_) return false;
  switch (kind_) {
    case Kind::Null:
      return true;
    case Kind::Bool:
      return bool_ == other.bool_;
    case Kind::Number:
      return number_ == other.number_;
    case Kind::String:
      return string_ == other.string_;
    case Kind::Array:
      return array_ == other.array_;
    case Kind::Object:
      return object_ == other.object_;
  }
  return false;
}

}  // namespace lumora::json
