#pragma once

// The one place where an Effect becomes a service request. Each call sends exactly one
// request, never retries, and always completes with a result: a failure is the error half,
// and the request number, append flag, source or edit of the effect are echoed either way.

#include <optional>
#include <string>

#include "lumora/api/client/api_client.hpp"
#include "lumora/api/net/runtime.hpp"
#include "lumora/core/state/effect_result.hpp"
#include "lumora/core/state/effects.hpp"

namespace lumora {

// `client` is the task's own copy (copies share one HTTP client). Without a token the
// user-specific requests carry an empty "integration_token". A sign-in sends this build's
// platform key and the machine's hardware id (empty when there is none).
net::Task<EffectResult> run_effect(ApiClient client, std::optional<std::string> token,
                                   Effect effect);

}  // namespace lumora
