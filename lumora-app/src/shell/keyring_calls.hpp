#pragma once

// The keyring's token calls (the save of a sign-in, the clear of a Log Out, the read at the
// start), run in order on the keyring's own queue off the UI thread, and their bookkeeping:
// a Log Out the keyring has not confirmed is kept for the next start.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include "lumora/app/shell/hand_back.hpp"
#include "lumora/core/state/effects.hpp"

namespace lumora::app {

struct Services;
struct RunningJobs;

// The calls are numbered as they are pushed (UI thread); the queue stores the number of the
// last one that settled the token, a clear or a save that succeeded. A clear pushed after it
// is not confirmed: the quit leaves the sign-out marker for it.
struct KeyringCalls {
  std::uint64_t pushed = 0;
  std::uint64_t last_clear = 0;
  std::shared_ptr<std::atomic<std::uint64_t>> settled =
      std::make_shared<std::atomic<std::uint64_t>>(0);
};

// The save and the clear that `effects` asks for, in that order.
void push_token_calls(RunningJobs& jobs, const Services& services, const Effects& effects);
// The start's read; TokenLoaded comes back through `hand_back`, without a token when the read
// threw. `running` is kept until then.
void push_token_load(RunningJobs& jobs, const Services& services, const HandBack& hand_back,
                     std::shared_ptr<void> running);
// At the quit: the calls are waited for until `deadline`, then a Log Out the keyring has not
// confirmed is kept for the next start.
void finish_keyring_calls(RunningJobs& jobs, const Services& services,
                          std::chrono::steady_clock::time_point deadline);

}  // namespace lumora::app
