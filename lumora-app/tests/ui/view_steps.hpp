#pragma once

// Reading what a view asked of the world from the kept steps: the service requests of the core
// records, the listings among them and their parameters; and the answer to a listing, made
// from a small page, as the request job would hand it back.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "lumora/app/shell/msg.hpp"
#include "lumora/app/shell/shell_effects.hpp"
#include "lumora/core/state/effect_result.hpp"
#include "lumora/core/state/effects.hpp"

namespace lumora::app::testing {

// The service requests of the kept core records, in the order they were asked for.
inline std::vector<Effect> requests_of(const std::vector<Step>& steps) {
  std::vector<Effect> out;
  for (const Step& step : steps) {
    if (const auto* core = std::get_if<Effects>(&step)) {
      out.insert(out.end(), core->effects.begin(), core->effects.end());
    }
  }
  return out;
}

// The requests of one kind, in order.
template <typename E>
std::vector<E> requests_of(const std::vector<Step>& steps) {
  std::vector<E> out;
  for (const Effect& effect : requests_of(steps)) {
    if (const E* one = std::get_if<E>(&effect)) out.push_back(*one);
  }
  return out;
}

// The library edits (favourites, memberships, renames) asked for, in order.
inline std::vector<LibraryEdit> library_edits(const std::vector<Step>& steps) {
  return requests_of<LibraryEdit>(steps);
}

inline std::vector<LoadItems> listings(const std::vector<Step>& steps) {
  return requests_of<LoadItems>(steps);
}

// The toasts of the kept core records, in order.
inline std::vector<std::string> core_messages(const std::vector<Step>& steps) {
  std::vector<std::string> out;
  for (const Step& step : steps) {
    if (const auto* core = std::get_if<Effects>(&step)) {
      out.insert(out.end(), core->messages.begin(), core->messages.end());
    }
  }
  return out;
}

// A parameter a listing of a service address sends in place of the address's own; none when
// the listing is of another kind or does not send it.
inline std::optional<std::string> listing_param(const LoadItems& listing, const std::string& key) {
  const auto* url = std::get_if<source::Url>(&listing.source);
  if (url == nullptr) return std::nullopt;
  for (const auto& [name, value] : url->params) {
    if (name == key) return value;
  }
  return std::nullopt;
}

// The answer to `listing`: `items` as its page, from the listing address `refresh_url`.
inline msg::RequestAnswered page_answer(const LoadItems& listing, std::vector<Item> items,
                                        std::string refresh_url = "https://api.test/items.json") {
  ItemsPage page;
  page.meta.count = static_cast<std::uint32_t>(items.size());
  page.meta.refresh_url = std::move(refresh_url);
  page.items = std::move(items);
  return msg::RequestAnswered{ItemsLoaded{.result = std::move(page),
                                          .request = listing.request,
                                          .append = listing.append,
                                          .source = listing.source}};
}

// The answer to `listing` as a failure of the service.
inline msg::RequestAnswered failed_answer(const LoadItems& listing) {
  return msg::RequestAnswered{failed_result(Effect{listing}, api_error::Offline{.error = "gone"})};
}

}  // namespace lumora::app::testing
