#pragma once

// The only way a service answer reaches the state.

#include "lumora/core/state/app_state.hpp"
#include "lumora/core/state/effect_result.hpp"
#include "lumora/core/state/effects.hpp"

namespace lumora {

// Applies one answer: drops list answers whose request number is not the
// latest, turns failures into at most one message, and asks for the follow-up
// requests an answer needs.
Effects apply_api_event(AppState& state, EffectResult result);
// The same for an answer to a request asked in `session` (the state's session then): an
// answer of an earlier session changes nothing, so a sign-out is never undone by one.
Effects apply_api_event(AppState& state, EffectResult result, std::uint64_t session);

}  // namespace lumora
