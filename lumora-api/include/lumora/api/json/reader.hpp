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

// What a document may hold in memory, in bytes: the room of its arrays' elements and its
// objects' members as they grow, and the buffers of strings, names and number literals too long
// to be kept in place, each with the allocator's header. A list that grows holds its old room
// beside the new one for a moment.
struct DocumentBudget {
  std::size_t bytes = 0;
};

// The same with a budget for text from elsewhere: a document that would hold more fails before
// it does; that message names the budget, not an offset.
Result<Value> parse_strict(std::string_view text, DocumentBudget budget);

}  // namespace lumora::json
