#pragma once

// The shell's half of the state machine: the state operations return Effects and run_effects
// carries them out; each request's result comes back on the UI thread to apply_api_event,
// whose Effects come here again.

#include <optional>
#include <string>

#include "lumora/api/client/api_client.hpp"
#include "lumora/api/net/runtime.hpp"
#include "lumora/app/app/lumora.hpp"
#include "lumora/core/state/effect_result.hpp"
#include "lumora/core/state/effects.hpp"

namespace lumora::app {

// UI thread, in this order: every message as a toast, the token saved, the token cleared, one
// request job per effect (each with a clone of the client and the state's token of this
// moment), the grid back at its top when the list generation changed, a re-render (always).
// Token-store failures are dropped: the sign-in holds for this run.
void run_effects(Lumora& view, Effects effects);

// On the network runtime: the one request of `effect`; its result unchanged.
net::Task<EffectResult> run_api_request_task(ApiClient client, std::optional<std::string> token,
                                             Effect effect);

// Applies the job's result on the UI thread once it has ended. A job that ended abnormally
// counts as a failed request of `sent` (its copy of the effect), so no busy flag stays up.
void await_effect_result(net::JoinHandle<EffectResult> job, const HandBack<Lumora>& hand_back,
                         Effect sent);

// The completion of one request: the reducer, then its Effects.
void apply_api_result(Lumora& view, EffectResult result);

}  // namespace lumora::app
