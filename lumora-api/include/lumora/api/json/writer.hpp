#pragma once

// The pretty writer of every JSON file the program writes for itself: two blanks of
// indentation per level, line feeds, ": " after keys, [] and {} when empty, no final line
// feed. Strings escape only '"', '\\' and U+0000..U+001F.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumora/base/result.hpp"

namespace lumora::json {

inline constexpr std::string_view invalid_path_message = "path contains invalid UTF-8 characters";

class Writer {
 public:
  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  void key(std::string_view name);  // inside an object, before each value

  void null();
  void boolean(bool value);
  void u64(std::uint64_t value);
  void i64(std::int64_t value);
  void f64(double value);  // shortest form; plain from 1e-5 to below 1e16; null if not finite
  void f32(float value);   // shortest form; plain from 1e-6 to below 1e13; null if not finite
  void string(std::string_view text);
  // Fails with invalid_path_message, writing nothing, when the path is not valid UTF-8.
  Result<void> path(const std::filesystem::path& path);

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void before_value();

  struct Level {
    bool is_object = false;
    bool empty = true;
  };
  std::string out_;
  std::vector<Level> levels_;
  bool after_key_ = false;
};

// The float forms on their own, for tests and for writers of other formats.
std::string format_f64(double value);  // "null" when not finite
std::string format_f32(float value);   // "null" when not finite
// The string as a JSON string literal with the escapes above.
std::string quote(std::string_view text);

}  // namespace lumora::json
