#pragma once

// The keyring's token calls (the save of a sign-in, the clear of a Log Out, the read at the
// start), run in order on the keyring's own queue off the UI thread, and their bookkeeping:
// a Log Out is kept for the next starts, by the sign-out marker, until the keyring confirms it.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>

#include "lumora/app/shell/hand_back.hpp"
#include "lumora/core/state/effects.hpp"

namespace lumora::app {

struct Services;
struct RunningJobs;

// The calls are numbered as they are pushed (UI thread). A Log Out writes the marker before
// its clear reaches the keyring; a call that settles the token (a clear or a save that
// succeeded) removes it, unless a later Log Out is still waiting for its own clear.
struct KeyringCalls {
  std::uint64_t pushed = 0;
  std::shared_ptr<std::atomic<std::uint64_t>> last_clear =
      std::make_shared<std::atomic<std::uint64_t>>(0);
  // Held while the marker is written or removed, so that a removal decided before a Log Out
  // never comes after its marker.
  std::shared_ptr<std::mutex> marker_lock = std::make_shared<std::mutex>();
  std::shared_future<void> marked{};  // ready once the latest Log Out's marker write has ended
};

// The save and the clear that `effects` asks for, in that order.
void push_token_calls(RunningJobs& jobs, const Services& services, const Effects& effects);
// The start's read; TokenLoaded comes back through `hand_back`, without a token when the read
// threw. `running` is kept until then.
void push_token_load(RunningJobs& jobs, const Services& services, const HandBack& hand_back,
                     std::shared_ptr<void> running);
// At the quit: the latest Log Out's marker write and the calls are waited for until
// `deadline`.
void finish_keyring_calls(RunningJobs& jobs, std::chrono::steady_clock::time_point deadline);

}  // namespace lumora::app
