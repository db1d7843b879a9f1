#pragma once

// Item ids kept as decimal texts: favourite ids and the "items_flat" text of a
// collection.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "lumora/api/client/records.hpp"

namespace lumora {

// Appends the id's text unless it is there; true when it appended.
bool add_id_text(std::vector<std::string>& list, std::uint64_t id);
// Removes every entry equal to the id's text; true when any was removed.
bool remove_id_text(std::vector<std::string>& list, std::uint64_t id);
bool contains_id_text(const std::vector<std::string>& list, std::uint64_t id);
// Splits at ","; pieces untrimmed, empty pieces kept, repeats skipped; "" gives
// no pieces.
std::vector<std::string> split_id_list(std::string_view text);
// The texts joined with ",".
std::string join_id_list(const std::vector<std::string>& list);
std::set<std::uint64_t> item_id_set(const std::vector<Item>& items);

}  // namespace lumora
