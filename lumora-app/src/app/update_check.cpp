/*
 * Spawns the update check through the view's hand_back. The completion calls offer_update only
 * when the task has a value, the API answer is no error and an offer is present.
 */
#include "lumora/app/app/update_check.hpp"

#include <optional>
#include <string>
#include <utility>

namespace lumora::app {

void check_for_update(Lumora& view) {
  std::string platform(platform_key);  // named: GCC 12 destroys a temporary argument twice
  view.hand_back.spawn(
      run_update_check(view.api_client, std::move(platform)),
      [](Lumora& later, Result<Result<std::optional<UpdateOffer>, ApiError>> outcome) {
        if (!outcome.has_value() || !outcome->has_value() || !**outcome) return;
        offer_update(later, std::move(***outcome));
      });
}

}  // namespace lumora::app
