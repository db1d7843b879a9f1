/*
 * Turns an effect that could not be carried out into the result its success would have produced,
 * with the error in place of the data.
 */
#include "lumora/core/state/effect_result.hpp"

#include <utility>

#include "lumora/base/overloaded.hpp"

namespace lumora {

// The visitor has one case per effect and no catch-all, so a new kind of effect does not compile
// until it gets one. Only one case runs, which is why each may move the error. Request numbers,
// append flags and edits are copied back so the receiver can tell what failed.
EffectResult failed_result(const Effect& effect, ApiError error) {
  return std::visit(
      Overloaded{
          [&](const SignIn&) -> EffectResult { return SignedIn{.result = fail(std::move(error))}; },
          [&](const LoadBootstrap& load) -> EffectResult {
            return BootstrapLoaded{.result = fail(std::move(error)), .request = load.request};
          },
          [&](const LoadUserData&) -> EffectResult {
            return UserDataLoaded{.result = fail(std::move(error))};
          },
          [&](const LoadItems& load) -> EffectResult {
            return ItemsLoaded{.result = fail(std::move(error)),
                               .request = load.request,
                               .append = load.append,
                               .source = load.source};
          },
          [&](const LibraryEdit& edit) -> EffectResult {
            return LibraryEdited{.edit = edit, .result = fail(std::move(error))};
          },
          [&](const CollectionsEdit& edit) -> EffectResult {
            return CollectionsEdited{.edit = edit, .result = fail(std::move(error))};
          },
      },
      effect);
}

}  // namespace lumora
