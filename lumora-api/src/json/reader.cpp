#include "lumora/api/json/reader.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumora::json {
namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// The byte offset of the bracket that opens level max_depth + 1. Only called once the
// tokenizer has accepted everything up to there, so strings are well formed.
std::size_t offset_of_deepest_open(std::string_view text) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > max_depth) return i;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return text.size();
}

// The tokenizer's reason without its prefix and without the text it last read (that text may
// be a secret from a reply).
std::string reason_of(const nlohmann::detail::exception& error) {
  std::string_view what = error.what();
  if (const auto column = what.find("column "); column != std::string_view::npos) {
    if (const auto colon = what.find(": ", column); colon != std::string_view::npos) {
      what.remove_prefix(colon + 2);
    }
  } else if (const auto bracket = what.find("] "); bracket != std::string_view::npos) {
    what.remove_prefix(bracket + 2);
  }
  if (const auto last_read = what.find("; last read"); last_read != std::string_view::npos) {
    what = what.substr(0, last_read);
  }
  if (const auto quote = what.find(" parsing '"); quote != std::string_view::npos) {
    what = what.substr(0, quote);  // "number overflow parsing '1e400'"
  }
  return std::string(what);
}

std::string fault_at(std::size_t offset, std::string_view reason) {
  return fmt::format("invalid JSON at byte {}: {}", offset, reason);
}

// Builds our document from the tokenizer's events; refuses to open level max_depth + 1 and to
// add value max_values + 1.
class DocumentBuilder {
 public:
  using json = nlohmann::json;

  DocumentBuilder(std::string_view text, std::size_t max_values)
      : text_(text), max_values_(max_values) {}

  bool null() { return add(Value{}); }
  bool boolean(bool value) { return add(Value::boolean(value)); }
  bool number_unsigned(json::number_unsigned_t value) {
    return add(Value::number(Number{.kind = Number::Kind::Unsigned,
                                    .unsigned_value = value,
                                    .float_value = static_cast<double>(value),
                                    .text = std::to_string(value)}));
  }
  bool number_integer(json::number_integer_t value) {
    // Non-negative literals come as unsigned; only "-0" arrives here with a zero.
    if (value == 0) {
      return add(
          Value::number(Number{.kind = Number::Kind::Unsigned, .float_value = -0.0, .text = "-0"}));
    }
    return add(Value::number(Number{.kind = Number::Kind::Negative,
                                    .negative_value = value,
                                    .float_value = static_cast<double>(value),
                                    .text = std::to_string(value)}));
  }
  bool number_float(json::number_float_t value, const json::string_t& literal) {
    return add(
        Value::number(Number{.kind = Number::Kind::Float, .float_value = value, .text = literal}));
  }
  // Copied rather than taken: the tokenizer's buffer has grown by doubling, and keeps its room
  // for the next string.
  bool string(json::string_t& value) { return add(Value::string(std::string(value))); }
  bool binary(json::binary_t&) { return false; }  // never produced by the text tokenizer

  bool start_object(std::size_t) { return open(Value::Kind::Object); }
  bool key(json::string_t& name) {
    frames_.back().members.emplace_back(std::string(name), Value{});
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(Value::Kind::Array); }
  bool end_array() { return close(); }

  bool parse_error(std::size_t position, const std::string& last_token,
                   const nlohmann::detail::exception& error) {
    // `position` counts the bytes read: a bad token ends there, an overflowing number is
    // reported where its literal starts.
    std::size_t offset = position == 0 ? 0 : position - 1;
    if (dynamic_cast<const nlohmann::detail::out_of_range*>(&error) != nullptr) {
      offset = position >= last_token.size() ? position - last_token.size() : 0;
    }
    offset = std::min(offset, text_.size());
    error_ = fault_at(offset, reason_of(error));
    return false;
  }

  Result<Value> finish(bool accepted) {
    if (!accepted || !root_) {
      return fail(Error{error_.empty() ? fault_at(text_.size(), "incomplete document") : error_});
    }
    return std::move(*root_);
  }

 private:
  struct Frame {
    Value::Kind kind;
    Array elements;
    Object members;
  };

  bool open(Value::Kind kind) {
    if (frames_.size() >= max_depth) {
      error_ = fault_at(offset_of_deepest_open(text_),
                        fmt::format("nesting deeper than {} levels", max_depth));
      return false;
    }
    frames_.push_back(Frame{.kind = kind, .elements = {}, .members = {}});
    return true;
  }

  bool close() {
    Frame frame = std::move(frames_.back());
    frames_.pop_back();
    return add(frame.kind == Value::Kind::Array ? Value::array(std::move(frame.elements))
                                                : Value::object(std::move(frame.members)));
  }

  bool add(Value value) {
    if (values_ == max_values_) {
      // The tokenizer tells no position here.
      error_ = fmt::format("invalid JSON: more than {} values", max_values_);
      return false;
    }
    ++values_;
    if (frames_.empty()) {
      root_ = std::move(value);
    } else if (Frame& top = frames_.back(); top.kind == Value::Kind::Array) {
      top.elements.push_back(std::move(value));
    } else {
      top.members.back().second = std::move(value);
    }
    return true;
  }

  std::string_view text_;
  std::size_t max_values_;
  std::size_t values_ = 0;
  std::vector<Frame> frames_;
  std::optional<Value> root_;
  std::string error_;
};

}  // namespace

Result<Value> parse_strict(std::string_view text) {
  return parse_strict(text, std::numeric_limits<std::size_t>::max());
}

Result<Value> parse_strict(std::string_view text, std::size_t max_values) {
  // The tokenizer would skip a byte-order mark silently.
  if (text.starts_with(byte_order_mark)) {
    return fail(Error{fault_at(0, "byte-order mark")});
  }
  // The tokenizer takes a NUL for the end of the input and would accept what follows it.
  if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
    return fail(Error{fault_at(nul, "raw NUL byte")});
  }
  DocumentBuilder builder(text, max_values);
  bool accepted = false;
  try {
    accepted = nlohmann::json::sax_parse(text.begin(), text.end(), &builder,
                                         nlohmann::json::input_format_t::json,
                                         /*strict=*/true, /*ignore_comments=*/false);
  } catch (const std::exception& error) {  // allocation failure or a tokenizer surprise
    return fail(Error{fault_at(0, error.what())});
  }
  return builder.finish(accepted);
}

}  // namespace lumora::json
