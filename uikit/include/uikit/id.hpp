#pragma once

// Element ids: a name, or a name with a number (("card", 42)). Identity across frames is the
// path of ids from the root, so two "spinner"s under different parents are distinct.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace uikit {

struct ElementId {
  std::string name;
  std::optional<std::uint64_t> number;

  ElementId() = default;
  ElementId(const char* name) : name(name) {}             // NOLINT: implicit, as a literal
  ElementId(std::string name) : name(std::move(name)) {}  // NOLINT: implicit
  ElementId(std::string name, std::uint64_t number) : name(std::move(name)), number(number) {}
  bool operator==(const ElementId&) const = default;
};

inline ElementId id(std::string name, std::uint64_t number) { return {std::move(name), number}; }

using IdPath = std::vector<ElementId>;  // from the root down; elements without an id are skipped

std::string to_string(const ElementId& id);  // "card#42", "root"
std::string to_string(const IdPath& path);   // "root/main/card#42"

}  // namespace uikit
