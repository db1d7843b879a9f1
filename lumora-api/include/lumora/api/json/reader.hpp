#pragma once

// The strict reader: one JSON value, then only white space. Refused: a byte-order mark,
// comments, trailing commas, lone surrogate escapes, raw control characters, numbers that
// overflow a double, nesting deeper than max_depth, empty or blank input.

#include <cstddef>
#include <string_view>

#include "lumora/api/json/value.hpp"
#include "lumora/base/result.hpp"

namespace lumora::json {

inline constexpr std::size_t max_depth = 128;  // arrays and objects, counted together

// The error message names the byte offset of the fault.
Result<Value> parse_strict(std::string_view text);

// The same with a budget for text from elsewhere: past max_values values (elements, members'
// values and the root alike) the text fails, before the document holds more; that message
// names the budget, not an offset.
Result<Value> parse_strict(std::string_view text, std::size_t max_values);

}  // namespace lumora::json
