#pragma once

// Steps shared by the operations and the reducer.

#include <optional>
#include <string>

#include "lumora/core/state/app_state.hpp"
#include "lumora/core/state/effects.hpp"
#include "lumora/core/state/items_source.hpp"

namespace lumora {

// Sets loading, raises request_counter and asks for the first page of `source`.
Effects fresh_list_request(AppState& state, ItemsSource source);

// "Square", "Portrait" or "Landscape"; none for All, which is never sent.
std::optional<std::string> aspect_query_value(Aspect aspect);

}  // namespace lumora
