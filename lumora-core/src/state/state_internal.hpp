#pragma once

// Steps shared by the operations and the reducer.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "lumora/api/client/query.hpp"
#include "lumora/core/records/aspect.hpp"
#include "lumora/core/state/app_state.hpp"
#include "lumora/core/state/effects.hpp"
#include "lumora/core/state/items_source.hpp"

namespace lumora {

// Sets loading, raises request_counter and asks for the first page of `source`.
Effects fresh_list_request(AppState& state, ItemsSource source);

// "Square", "Portrait" or "Landscape"; none for All, which is never sent.
std::optional<std::string> aspect_query_value(Aspect aspect);

// "shuffle", then "color" and "aspect" when they filter anything.
QueryParams listing_filter_params(bool shuffle, const std::optional<std::string>& color,
                                  Aspect aspect);

// The listing address without the parameters named in `dropped`, reloaded with `params`.
Effects reload_listing_without(AppState& state, std::initializer_list<std::string_view> dropped,
                               QueryParams params);

// The collection of that id in the state's list, or none.
Collection* find_collection_mut(AppState& state, std::uint64_t id);

// Whether the collection of that id is the view shown.
bool shows_collection(const AppState& state, std::uint64_t collection_id);

// The bulk edit's message with its count of edits that reached the service.
std::string bulk_report_message(const BulkReport& report);

}  // namespace lumora
