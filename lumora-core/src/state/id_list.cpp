/*
 * Handles lists of ids kept as decimal text, in memory as strings and in storage form as one
 * comma-separated string.
 */
#include "lumora/core/state/id_list.hpp"

#include <algorithm>

namespace lumora {

// Keeps the list free of duplicates; false tells the caller that nothing changed.
bool add_id_text(std::vector<std::string>& list, std::uint64_t id) {
  if (contains_id_text(list, id)) return false;
  list.push_back(std::to_string(id));
  return true;
}

bool remove_id_text(std::vector<std::string>& list, std::uint64_t id) {
  return std::erase(list, std::to_string(id)) > 0;
}

bool contains_id_text(const std::vector<std::string>& list, std::uint64_t id) {
  return std::find(list.begin(), list.end(), std::to_string(id)) != list.end();
}

std::vector<std::string> split_id_list(std::string_view text) {
  std::vector<std::string> pieces;
  // Without this check, empty text would give one empty piece instead of no pieces.
  if (text.empty()) return pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    // For the last piece comma is npos, and substr cuts the oversized length at the end of the
    // text. Repeats are dropped: "3,5,3" gives 3 and 5.
    const std::string_view piece = text.substr(start, comma - start);
    if (std::find(pieces.begin(), pieces.end(), piece) == pieces.end()) pieces.emplace_back(piece);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return pieces;
}

std::string join_id_list(const std::vector<std::string>& list) {
  std::string joined;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) joined += ',';
    joined += list[i];
  }
  return joined;
}

std::set<std::uint64_t> item_id_set(const std::vector<Item>& items) {
  std::set<std::uint64_t> ids;
  for (const Item& item : items) ids.insert(item.id);
  return ids;
}

}  // namespace lumora
