#pragma once

// The outcome of one Effect, handed back to apply_api_event with what it answers.

#include <cstdint>
#include <variant>

#include "lumora/api/client/api_error.hpp"
#include "lumora/api/client/replies.hpp"
#include "lumora/base/result.hpp"
#include "lumora/core/state/effects.hpp"
#include "lumora/core/state/items_source.hpp"

namespace lumora {

struct SignedIn {
  Result<SignInResponse, ApiError> result = SignInResponse{};
  bool operator==(const SignedIn&) const = default;
};
struct BootstrapLoaded {
  Result<Bootstrap, ApiError> result = Bootstrap{};
  std::uint64_t request = 0;
  bool operator==(const BootstrapLoaded&) const = default;
};
struct UserDataLoaded {  // carries no request number
  Result<UserData, ApiError> result = UserData{};
  bool operator==(const UserDataLoaded&) const = default;
};
struct ItemsLoaded {  // request, append and source echo the LoadItems it answers
  Result<ItemsPage, ApiError> result = ItemsPage{};
  std::uint64_t request = 0;
  bool append = false;
  ItemsSource source{};
  bool operator==(const ItemsLoaded&) const = default;
};
struct LibraryEdited {
  LibraryEdit edit{};
  Result<void, ApiError> result{};
  bool operator==(const LibraryEdited&) const = default;
};
struct CollectionsEdited {
  CollectionsEdit edit{};
  Result<CollectionsList, ApiError> result = CollectionsList{};
  bool operator==(const CollectionsEdited&) const = default;
};

using EffectResult = std::variant<SignedIn, BootstrapLoaded, UserDataLoaded, ItemsLoaded,
                                  LibraryEdited, CollectionsEdited>;

// The answer to an effect whose task ended abnormally: the error half holds `error`, and the
// request number, append flag, source or edit of the effect are echoed, so that the reducer
// clears whatever waits on it.
EffectResult failed_result(const Effect& effect, ApiError error);

}  // namespace lumora
