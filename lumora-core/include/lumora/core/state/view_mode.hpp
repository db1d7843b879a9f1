#pragma once

// What the grid shows.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace lumora {

namespace view {
struct All {  // the service's general feed
  bool operator==(const All&) const = default;
};
struct Favorites {
  bool operator==(const Favorites&) const = default;
};
struct Downloads {  // built locally from the ledger copy, never requested
  bool operator==(const Downloads&) const = default;
};
struct Source {  // one source's feed; the values of the chosen source record
  std::string title{};
  std::optional<std::string> url{};
  std::uint64_t id = 0;
  bool operator==(const Source&) const = default;
};
struct Collection {
  std::uint64_t id = 0;
  bool operator==(const Collection&) const = default;
};
struct SearchResults {  // set only when a search's first page arrives
  bool operator==(const SearchResults&) const = default;
};
}  // namespace view

using ViewMode = std::variant<view::All, view::Favorites, view::Downloads, view::Source,
                              view::Collection, view::SearchResults>;

}  // namespace lumora
