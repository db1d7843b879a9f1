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

// The heap block the allocator hands out for `bytes`: its header, then 16-byte steps, so at
// most max_block_overhead more than asked.
constexpr std::size_t max_block_overhead = 8 + 15;
constexpr std::size_t heap_block(std::size_t bytes) {
  return bytes == 0 ? 0 : (bytes + max_block_overhead) / 16 * 16;
}

// The buffer a copied string of `length` bytes takes beside its object: none when it fits in
// place.
std::size_t text_buffer(std::size_t length) {
  static const std::size_t in_place = std::string().capacity();
  return length <= in_place ? 0 : heap_block(length + 1);
}

// Builds our document from the tokenizer's events; refuses to open level max_depth + 1 and to
// hold more than the budget's bytes.
class DocumentBuilder {
 public:
  using json = nlohmann::json;

  DocumentBuilder(std::string_view text, std::size_t max_bytes)
      : text_(text), max_bytes_(max_bytes) {}

  bool null() { return add(Value{}); }
  bool boolean(bool value) { return add(Value::boolean(value)); }
  bool number_unsigned(json::number_unsigned_t value) {
    return add_number(Number{.kind = Number::Kind::Unsigned,
                             .unsigned_value = value,
                             .float_value = static_cast<double>(value),
                             .text = std::to_string(value)});
  }
  bool number_integer(json::number_integer_t value) {
    // Non-negative literals come as unsigned; only "-0" arrives here with a zero.
    if (value == 0) {
      return add_number(Number{.kind = Number::Kind::Unsigned, .float_value = -0.0, .text = "-0"});
    }
    return add_number(Number{.kind = Number::Kind::Negative,
                             .negative_value = value,
                             .float_value = static_cast<double>(value),
                             .text = std::to_string(value)});
  }
  bool number_float(json::number_float_t value, const json::string_t& literal) {
    if (!charge(text_buffer(literal.size()))) return false;
    return add(
        Value::number(Number{.kind = Number::Kind::Float, .float_value = value, .text = literal}));
  }
  // Copied rather than taken: the tokenizer's buffer has grown by doubling, and keeps its room
  // for the next string.
  bool string(json::string_t& value) {
    if (!charge(text_buffer(value.size()))) return false;
    return add(Value::string(std::string(value)));
  }
  bool binary(json::binary_t&) { return false; }  // never produced by the text tokenizer

  bool start_object(std::size_t) { return open(Value::Kind::Object); }
  bool key(json::string_t& name) {
    Object& members = frames_.back().members;
    if (!charge(text_buffer(name.size())) || !make_room(members)) return false;
    members.emplace_back(std::string(name), Value{});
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

  bool add_number(Number number) {
    if (!charge(text_buffer(number.text.size()))) return false;
    return add(Value::number(std::move(number)));
  }

  // A member's place was made with its name.
  bool add(Value value) {
    if (frames_.empty()) {
      root_ = std::move(value);
    } else if (Frame& top = frames_.back(); top.kind == Value::Kind::Array) {
      if (!make_room(top.elements)) return false;
      top.elements.push_back(std::move(value));
    } else {
      top.members.back().second = std::move(value);
    }
    return true;
  }

  bool charge(std::size_t bytes) {
    if (bytes > max_bytes_ - held_) return over_budget();
    held_ += bytes;
    return true;
  }

  // Room for one more in the list: twice its room, as the vector itself would grow, or as much
  // as the budget has left.
  template <typename T>
  bool make_room(std::vector<T>& list) {
    if (list.size() < list.capacity()) return true;
    const std::size_t held = heap_block(list.capacity() * sizeof(T));
    const std::size_t left = max_bytes_ - held_ + held;
    const std::size_t affordable =
        left < max_block_overhead ? 0 : (left - max_block_overhead) / sizeof(T);
    const std::size_t room = std::min(std::max<std::size_t>(1, list.capacity() * 2), affordable);
    if (room <= list.size()) return over_budget();
    list.reserve(room);
    held_ = held_ - held + heap_block(room * sizeof(T));
    return true;
  }

  bool over_budget() {
    // The tokenizer tells no position here.
    error_ = fmt::format("invalid JSON: the document would hold more than {} bytes", max_bytes_);
    return false;
  }

  std::string_view text_;
  std::size_t max_bytes_;
  std::size_t held_ = 0;  // what the document holds, as charged
  std::vector<Frame> frames_;
  std::optional<Value> root_;
  std::string error_;
};

}  // namespace

Result<Value> parse_strict(std::string_view text) {
  return parse_strict(text, DocumentBudget{.bytes = std::numeric_limits<std::size_t>::max()});
}

Result<Value> parse_strict(std::string_view text, DocumentBudget budget) {
  // The tokenizer would skip a byte-order mark silently.
  if (text.starts_with(byte_order_mark)) {
    return fail(Error{fault_at(0, "byte-order mark")});
  }
  // The tokenizer takes a NUL for the end of the input and would accept what follows it.
  if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
    return fail(Error{fault_at(nul, "raw NUL byte")});
  }
  DocumentBuilder builder(text, budget.bytes);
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
