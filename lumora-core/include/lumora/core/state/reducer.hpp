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

}  // namespace lumora
