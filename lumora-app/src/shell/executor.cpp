#include "lumora/app/app/effects_executor.hpp"

#include <utility>

#include "lumora/app/app/toasts.hpp"
#include "lumora/core/effects/run_effect.hpp"
#include "lumora/core/state/reducer.hpp"

namespace lumora::app {

void run_effects(Lumora& view, Effects effects) {
  // Every message is on screen before any request of the same record starts.
  for (std::string& message : effects.messages) show_toast(view, std::move(message));
  // Saved before cleared: a record carrying both leaves the store cleared.
  if (effects.token_to_store) (void)view.token_store->save(*effects.token_to_store);
  if (effects.clear_token) (void)view.token_store->clear();
  for (Effect& effect : effects.effects) {
    Effect sent = effect;
    auto job = net::network_runtime().spawn(
        run_api_request_task(view.api_client, view.state.token, std::move(effect)));
    await_effect_result(std::move(job), view.hand_back, std::move(sent));
  }
  if (view.state.list_generation != view.seen_list_generation) {
    view.seen_list_generation = view.state.list_generation;
    view.grid_scroll_handle.set_offset(uikit::Point{0, 0});
  }
  notify(view);
}

net::Task<EffectResult> run_api_request_task(ApiClient client, std::optional<std::string> token,
                                             Effect effect) {
  EffectResult result = co_await run_effect(std::move(client), std::move(token), std::move(effect));
  co_return result;
}

void await_effect_result(net::JoinHandle<EffectResult> job, const HandBack<Lumora>& hand_back,
                         Effect sent) {
  hand_back.await(
      std::move(job), [sent = std::move(sent)](Lumora& view, Result<EffectResult> outcome) {
        if (outcome.has_value()) {
          apply_api_result(view, std::move(*outcome));
        } else {
          apply_api_result(
              view, failed_result(sent, api_error::Offline{.error = outcome.error().message}));
        }
      });
}

void apply_api_result(Lumora& view, EffectResult result) {
  run_effects(view, apply_api_event(view.state, std::move(result)));
}

}  // namespace lumora::app
