#pragma once

// What one list request asks for.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "lumora/api/client/query.hpp"

namespace lumora {

namespace source {
struct All {  // the general feed, sent without parameters
  bool operator==(const All&) const = default;
};
struct Filter {  // one source's feed
  std::uint64_t source_id = 0;
  bool shuffle = false;
  bool operator==(const Filter&) const = default;
};
struct Search {
  std::string query{};                       // as the user typed it
  std::optional<std::uint64_t> source_id{};  // none: every source
  bool shuffle = false;
  bool operator==(const Search&) const = default;
};
struct Favorites {
  bool shuffle = false;
  bool operator==(const Favorites&) const = default;
};
struct Collection {
  std::uint64_t id = 0;
  bool shuffle = false;
  bool operator==(const Collection&) const = default;
};
// A page of a listing address the service gave: `url` without the keys being changed,
// `params` the keys sent in their place.
struct Url {
  std::string url{};
  QueryParams params{};
  bool operator==(const Url&) const = default;
};
}  // namespace source

using ItemsSource = std::variant<source::All, source::Filter, source::Search, source::Favorites,
                                 source::Collection, source::Url>;

}  // namespace lumora
