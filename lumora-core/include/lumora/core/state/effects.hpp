#pragma once

// What a state operation or the reducer asks the shell to do: service requests to start,
// messages to show as toasts, and the token to save or clear.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "lumora/core/state/items_source.hpp"

namespace lumora {

namespace library_edit {
struct AddFavorite {
  std::uint64_t item_id = 0;
  bool operator==(const AddFavorite&) const = default;
};
struct RemoveFavorite {
  std::uint64_t item_id = 0;
  bool operator==(const RemoveFavorite&) const = default;
};
struct AddToCollection {
  std::uint64_t collection_id = 0;
  std::uint64_t item_id = 0;
  bool operator==(const AddToCollection&) const = default;
};
struct RemoveFromCollection {
  std::uint64_t collection_id = 0;
  std::uint64_t item_id = 0;
  bool operator==(const RemoveFromCollection&) const = default;
};
struct RenameCollection {
  std::string title{};  // trimmed
  std::uint64_t id = 0;
  bool operator==(const RenameCollection&) const = default;
};
}  // namespace library_edit

// A favourite or membership edit, or a rename; answered without a record.
using LibraryEdit = std::variant<library_edit::AddFavorite, library_edit::RemoveFavorite,
                                 library_edit::AddToCollection, library_edit::RemoveFromCollection,
                                 library_edit::RenameCollection>;

namespace collections_edit {
struct Create {
  std::string title{};  // trimmed, never empty
  bool operator==(const Create&) const = default;
};
struct Delete {
  std::uint64_t id = 0;
  bool operator==(const Delete&) const = default;
};
}  // namespace collections_edit

// Answered with the user's whole list of collections.
using CollectionsEdit = std::variant<collections_edit::Create, collections_edit::Delete>;

// The effects: one service request each. Answers carry the same request number, so the
// reducer can drop those that are no longer wanted.
struct SignIn {
  std::string email{};  // exactly as typed
  std::string password{};
  bool operator==(const SignIn&) const = default;
};
struct LoadBootstrap {  // the start-up feed: sources and a first page
  std::uint64_t request = 0;
  bool operator==(const LoadBootstrap&) const = default;
};
struct LoadUserData {  // the signed-in user's collections and favourites
  bool operator==(const LoadUserData&) const = default;
};
struct LoadItems {
  ItemsSource source{};
  std::uint64_t request = 0;
  bool append = false;  // true only for the pages of load_next_page
  bool operator==(const LoadItems&) const = default;
};

using Effect =
    std::variant<SignIn, LoadBootstrap, LoadUserData, LoadItems, LibraryEdit, CollectionsEdit>;

struct [[nodiscard]] Effects {
  std::vector<Effect> effects{};        // started in this order
  std::vector<std::string> messages{};  // each a toast, in this order
  std::optional<std::string> token_to_store{};
  bool clear_token = false;
  bool operator==(const Effects&) const = default;
};

// An Effects whose only content is this message.
Effects message_effects(std::string message);

// Effects and messages of `first`, then of `second`; `first`'s token wins; either clears.
Effects merge_effects(Effects first, Effects second);

}  // namespace lumora
