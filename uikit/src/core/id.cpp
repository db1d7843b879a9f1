/*
 * Spells ids as text for reading: "list", then "row" numbered 3, gives "list/row#3"; an empty path
 * gives "".
 */
#include "uikit/id.hpp"

namespace uikit {

std::string to_string(const ElementId& id) {
  if (!id.number) return id.name;
  return id.name + "#" + std::to_string(*id.number);
}

std::string to_string(const IdPath& path) {
  std::string out;
  for (const ElementId& id : path) {
    if (!out.empty()) out += '/';
    out += to_string(id);
  }
  return out;
}

}  // namespace uikit
