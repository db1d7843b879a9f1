/*
 * Builds indented JSON text piece by piece in one string, two spaces to a level. A stack of open
 * objects and arrays decides commas, line breaks and indentation, and a flag marks that a key
 * awaits its value. Callers must give a key before each value inside an object and close levels in
 * reverse order of opening; only asserts check this.
 */
#include "lumora/api/json/writer.hpp"

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "lumora/api/text/text.hpp"

namespace lumora::json {
namespace {

// Shortest round-trip digits laid out in plain notation when the leading digit's power of
// ten lies in [min_plain, max_plain], otherwise as d[.ddd]e±x.
template <typename Float>
std::string format_float(Float value, int min_plain, int max_plain) {
  // JSON has no literal for NaN or the infinities.
  if (!std::isfinite(value)) return "null";
  char buffer[64];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  assert(error == std::errc());
  const std::string_view scientific(buffer, static_cast<std::size_t>(end - buffer));

  std::string out;
  std::string_view rest = scientific;
  if (rest.front() == '-') {
    out += '-';
    rest.remove_prefix(1);
  }
  const std::size_t e = rest.find('e');
  const std::string_view mantissa = rest.substr(0, e);
  // The copy gives atoi its terminating NUL; it reads signs and leading zeros, so "-07" becomes
  // -7.
  const int exponent = std::atoi(std::string(rest.substr(e + 1)).c_str());
  std::string digits(mantissa.substr(0, 1));
  // "1.25e+01" gives the digits 125; a mantissa of one digit has no point to skip.
  if (mantissa.size() > 2) digits += mantissa.substr(2);  // skip the point

  if (exponent >= min_plain && exponent <= max_plain) {
    // 1.2e-04 has exponent -4: "0.", three zeros, then 12 make 0.00012.
    if (exponent < 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += digits;
    } else {
      // Digits before the point: 1.5e+03 needs four, so 15 is padded to 1500.0, while 1.25e+01
      // needs two and splits into 12.5. The ".0" keeps a whole number a float when read back.
      const auto whole = static_cast<std::size_t>(exponent) + 1;
      if (digits.size() <= whole) {
        out += digits;
        out.append(whole - digits.size(), '0');
        out += ".0";
      } else {
        out.append(digits, 0, whole);
        out += '.';
        out.append(digits, whole);
      }
    }
    return out;
  }
  out += digits.front();
  if (digits.size() > 1) {
    out += '.';
    out.append(digits, 1);
  }
  out += exponent < 0 ? "e-" : "e+";
  out += std::to_string(std::abs(exponent));
  return out;
}

template <typename Integer>
std::string format_integer(Integer value) {
  // The longest 64-bit integers take 20 characters, sign included.
  char buffer[24];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  assert(error == std::errc());
  return std::string(buffer, end);
}

}  // namespace

std::string format_f64(double value) { return format_float(value, -5, 15); }

// Formats the float itself: widened to double first, 0.1f would come out as 0.10000000149011612.
std::string format_f32(float value) { return format_float(value, -6, 12); }

// Bytes from 0x80 up pass through unchanged, so the output is valid UTF-8 only if the text is.
std::string quote(std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // Without the cast, a platform with signed char would take bytes from 0x80 up for control
        // characters.
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u00";
          out += hex[(c >> 4) & 0x0F];
          out += hex[c & 0x0F];
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

// Writes what must stand before a value: nothing after a key, whose call wrote the separator,
// nothing at the top level, and in an array a comma if needed, then a new line and indentation.
void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (levels_.empty()) return;
  Level& level = levels_.back();
  assert(!level.is_object && "a value inside an object needs key() first");
  if (!level.empty) out_ += ',';
  level.empty = false;
  out_ += '\n';
  out_.append(levels_.size() * 2, ' ');
}

void Writer::begin_object() {
  // Must come before the push, so that the comma and indentation are those of the enclosing level.
  before_value();
  out_ += '{';
  levels_.push_back(Level{.is_object = true});
}

void Writer::end_object() {
  assert(!levels_.empty() && levels_.back().is_object && !after_key_);
  // Read before the pop discards it. After the pop the depth is the parent's, which lines the
  // closing brace up with the line that opened it; an empty object stays {}.
  const bool empty = levels_.back().empty;
  levels_.pop_back();
  if (!empty) {
    out_ += '\n';
    out_.append(levels_.size() * 2, ' ');
  }
  out_ += '}';
}

void Writer::begin_array() {
  before_value();
  out_ += '[';
  levels_.push_back(Level{.is_object = false});
}

void Writer::end_array() {
  assert(!levels_.empty() && !levels_.back().is_object);
  const bool empty = levels_.back().empty;
  levels_.pop_back();
  if (!empty) {
    out_ += '\n';
    out_.append(levels_.size() * 2, ' ');
  }
  out_ += ']';
}

void Writer::key(std::string_view name) {
  assert(!levels_.empty() && levels_.back().is_object && !after_key_);
  Level& level = levels_.back();
  if (!level.empty) out_ += ',';
  level.empty = false;
  out_ += '\n';
  out_.append(levels_.size() * 2, ' ');
  out_ += quote(name);
  out_ += ": ";
  after_key_ = true;
}

void Writer::null() {
  before_value();
  out_ += "null";
}

void Writer::boolean(bool value) {
  before_value();
  out_ += value ? "true" : "false";
}

void Writer::u64(std::uint64_t value) {
  before_value();
  out_ += format_integer(value);
}

void Writer::i64(std::int64_t value) {
  before_value();
  out_ += format_integer(value);
}

void Writer::f64(double value) {
  before_value();
  out_ += format_f64(value);
}

void Writer::f32(float value) {
  before_value();
  out_ += format_f32(value);
}

void Writer::string(std::string_view text) {
  before_value();
  out_ += quote(text);
}

Result<void> Writer::path(const std::filesystem::path& path) {
  // On Linux a path is bytes; only valid UTF-8 has a JSON text.
  const std::string& bytes = path.native();
  // Checked before anything is written, so on failure a key given just before still awaits its
  // value.
  if (!text::is_valid_utf8(bytes)) return fail(Error{std::string(invalid_path_message)});
  string(bytes);
  return {};
}

}  // namespace lumora::json
