#include "shell/keyring_calls.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "lumora/api/net/runtime.hpp"
#include "lumora/core/token/sign_out_marker.hpp"
#include "shell/guarded_writes.hpp"
#include "shell/services.hpp"

namespace lumora::app {
namespace {

using Marker = std::optional<std::filesystem::path>;

// Written off the UI thread, before the keyring hears of the Log Out: from then on it is kept
// for the next start, however the process ends.
std::shared_future<void> mark_sign_out(const Marker& marker, std::shared_ptr<std::mutex> lock) {
  auto written = std::make_shared<std::promise<void>>();
  std::shared_future<void> ended = written->get_future().share();
  const bool spawned =
      marker && net::network_runtime().spawn_blocking([marker = *marker, lock, written] {
        {
          const std::lock_guard held(*lock);
          guarded("failed to keep the Log Out for the next start",
                  [&] { return mark_sign_out_pending(marker); });
        }
        written->set_value();
      });
  if (!spawned) written->set_value();  // no marker, or no runtime left to write it
  return ended;
}

// The token is settled by call `call`: a Log Out still pending is done with, unless a later one
// waits for its own clear.
void settle(const Marker& marker, const KeyringCalls& calls, std::uint64_t call) {
  if (!marker) return;
  const std::lock_guard held(*calls.marker_lock);
  if (call >= calls.last_clear->load()) (void)unmark_sign_out_pending(*marker);
}

}  // namespace

// The keyring's calls run on its own queue, in order: saved before cleared, so a record
// carrying both leaves the store cleared, and a sign-out's clear comes after the sign-in's
// save. A Log Out's marker is written first, and its clear waits for that; it goes once a
// call has settled the token. A failed save is one line (the sign-in holds for this run).
void push_token_calls(RunningJobs& jobs, const Services& services, const Effects& effects) {
  const std::shared_ptr<TokenStore> store = services.token_store;
  if (!store) return;
  KeyringCalls& calls = jobs.keyring_calls;
  const Marker& marker = services.sign_out_marker;
  if (effects.token_to_store) {
    jobs.keyring->push(
        [store, token = *effects.token_to_store, marker, calls, call = ++calls.pushed] {
          if (guarded("failed to save the token", [&] { return store->save(token); })) {
            settle(marker, calls, call);
          }
        },
        "saving the token");
  }
  if (effects.clear_token) {
    const std::uint64_t call = ++calls.pushed;
    calls.last_clear->store(call);
    calls.marked = mark_sign_out(marker, calls.marker_lock);
    jobs.keyring->push(
        [store, marker, calls, call] {
          calls.marked.wait();
          if (store->clear()) settle(marker, calls, call);
        },
        "clearing the token");
  }
}

// A load that throws is no token: the sign-in screen.
void push_token_load(RunningJobs& jobs, const Services& services, const HandBack& hand_back,
                     std::shared_ptr<void> running) {
  const std::shared_ptr<TokenStore> store = services.token_store;
  jobs.keyring->push(
      [store, marker = services.sign_out_marker, hand_back, running,
       early = std::exchange(jobs.early_token, {})] {
        // The read started before the window, when there was one: the calls after this wait.
        std::optional<std::string> token = early.valid() ? early.get()
                                           : store       ? load_token_after_sign_out(*store, marker)
                                                         : std::nullopt;
        hand_back.post(msg::TokenLoaded{std::move(token)});
      },
      "reading the token", [hand_back, running] { hand_back.post(msg::TokenLoaded{}); });
}

void finish_keyring_calls(RunningJobs& jobs, std::chrono::steady_clock::time_point deadline) {
  const std::shared_future<void>& marked = jobs.keyring_calls.marked;
  if (marked.valid() && marked.wait_until(deadline) != std::future_status::ready) {
    print_line("quit before the Log Out was kept for the next start");
  }
  if (!jobs.keyring->wait_until_idle(deadline)) print_line("quit before the keyring answered");
}

}  // namespace lumora::app
