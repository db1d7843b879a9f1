#include "shell/keyring_calls.hpp"

#include <optional>
#include <string>
#include <utility>

#include "lumora/core/token/sign_out_marker.hpp"
#include "shell/guarded_writes.hpp"
#include "shell/services.hpp"

namespace lumora::app {

// The keyring's calls run on its own queue, in order: saved before cleared, so a record
// carrying both leaves the store cleared, and a sign-out's clear comes after the sign-in's
// save. Each call that succeeds settles the token, and a Log Out an earlier run left pending
// is done with. A failed save is one line (the sign-in holds for this run); a clear not
// settled by the quit is kept for the next start.
void push_token_calls(RunningJobs& jobs, const Services& services, const Effects& effects) {
  const std::shared_ptr<TokenStore> store = services.token_store;
  KeyringCalls& calls = jobs.keyring_calls;
  const auto settle = [settled = calls.settled,
                       marker = services.sign_out_marker](std::uint64_t call) {
    settled->store(call);
    if (marker) (void)unmark_sign_out_pending(*marker);
  };
  if (store && effects.token_to_store) {
    jobs.keyring->push(
        [store, token = *effects.token_to_store, settle, call = ++calls.pushed] {
          if (guarded("failed to save the token", [&] { return store->save(token); })) {
            settle(call);
          }
        },
        "saving the token");
  }
  if (store && effects.clear_token) {
    calls.last_clear = ++calls.pushed;
    jobs.keyring->push(
        [store, settle, call = calls.last_clear] {
          if (store->clear()) settle(call);
        },
        "clearing the token");
  }
}

// A load that throws is no token: the sign-in screen.
void push_token_load(RunningJobs& jobs, const Services& services, const HandBack& hand_back,
                     std::shared_ptr<void> running) {
  const std::shared_ptr<TokenStore> store = services.token_store;
  jobs.keyring->push(
      [store, marker = services.sign_out_marker, hand_back, running] {
        std::optional<std::string> token =
            store ? load_token_after_sign_out(*store, marker) : std::nullopt;
        hand_back.post(msg::TokenLoaded{std::move(token)});
      },
      "reading the token", [hand_back, running] { hand_back.post(msg::TokenLoaded{}); });
}

void finish_keyring_calls(RunningJobs& jobs, const Services& services,
                          std::chrono::steady_clock::time_point deadline) {
  if (!jobs.keyring->wait_until_idle(deadline)) print_line("quit before the keyring answered");
  if (services.sign_out_marker &&
      jobs.keyring_calls.last_clear > jobs.keyring_calls.settled->load()) {
    guarded("failed to keep the Log Out for the next start",
            [&] { return mark_sign_out_pending(*services.sign_out_marker); });
  }
}

}  // namespace lumora::app
