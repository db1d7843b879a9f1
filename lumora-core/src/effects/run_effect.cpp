/*
 * Turns an effect, a description of work to do, into the service call that performs it and wraps
 * the outcome in the matching result type. run_effect picks a coroutine by the effect's type; for
 * item lists and edits that coroutine first has a plain function choose the request by a second
 * variant. Failures are not handled here: whatever the call yields travels inside the result.
 * Values the receiver needs to place the answer, such as the request, the source or the edit, are
 * carried along and returned with it.
 */
#include "lumora/core/effects/run_effect.hpp"

#include <utility>
#include <variant>

#include "lumora/api/client/service.hpp"
#include "lumora/base/overloaded.hpp"
#include "lumora/core/effects/hardware_id.hpp"
#include "lumora/core/updates/release_check.hpp"

namespace lumora {
namespace {

// Every helper takes its arguments by value: a coroutine must not hold references into a
// caller's frame that may be gone when it resumes.

net::Task<EffectResult> run_sign_in(ApiClient client, SignIn sign_in) {
  // Computed afresh for every sign-in; a machine without one signs in with an empty id.
  std::string hardware_id = format_hardware_id().value_or("");
  // The password and email are moved on, not kept, as the result carries only the outcome of the
  // call.
  auto result =
      co_await api_sign_in(std::move(client), std::move(sign_in.email), std::move(sign_in.password),
                           std::string(platform_key), std::move(hardware_id));
  co_return SignedIn{.result = std::move(result)};
}

net::Task<EffectResult> run_bootstrap(ApiClient client, LoadBootstrap load) {
  auto result = co_await api_fetch_bootstrap(std::move(client));
  // The request value comes back untouched beside the outcome, so the receiver can tell which load
  // this answers.
  co_return BootstrapLoaded{.result = std::move(result), .request = load.request};
}

net::Task<EffectResult> run_user_data(ApiClient client, std::string token) {
  auto result = co_await api_fetch_user_data(std::move(client), std::move(token));
  co_return UserDataLoaded{.result = std::move(result)};
}

// A plain function, not a coroutine: it only picks and creates the request, which the caller
// awaits. The variant is its own copy and is visited by mutable reference, so strings can be moved
// out of it. Each handler moves the client, which is fine because a visit runs exactly one of
// them. Only favorites and collections pass the token on.
ApiTask<ItemsPage> list_page(ApiClient client, std::string token, ItemsSource source) {
  return std::visit(
      Overloaded{
          [&](source::All&) { return api_list_items(std::move(client)); },
          [&](source::Filter& filter) {
            return api_filter_items(std::move(client), filter.source_id, filter.shuffle);
          },
          [&](source::Search& search) {
            return api_search_items(std::move(client), std::move(search.query), search.source_id,
                                    search.shuffle);
          },
          [&](source::Favorites& favorites) {
            return api_list_favorites(std::move(client), std::move(token), favorites.shuffle);
          },
          [&](source::Collection& collection) {
            return api_list_collection_items(std::move(client), std::move(token), collection.id,
                                             collection.shuffle);
          },
          [&](source::Url& url) {
            // Both strings leave this function's copy; the source that run_load_items reports
            // still has them.
            return api_fetch_page(std::move(client), std::move(url.url), std::move(url.params));
          },
      },
      source);
}

// Carries the request, the append flag and the source across the wait, so the answer can be
// applied without looking up what was asked for.
net::Task<EffectResult> run_load_items(ApiClient client, std::string token, LoadItems load) {
  // The source goes back unchanged, so the request works on a copy.
  ApiTask<ItemsPage> request = list_page(std::move(client), std::move(token), load.source);
  auto result = co_await std::move(request);
  co_return ItemsLoaded{.result = std::move(result),
                        .request = load.request,
                        .append = load.append,
                        .source = std::move(load.source)};
}

// Chooses the request for one edit, in the same way as list_page. All handlers must return the
// same task type, since the visit has a single return type; a new kind of edit needs a handler
// here or the visit does not compile.
ApiTask<void> edit_library(ApiClient client, std::string token, LibraryEdit edit) {
  return std::visit(Overloaded{
                        [&](library_edit::AddFavorite& add) {
                          return api_add_favorite(std::move(client), std::move(token), add.item_id);
                        },
                        [&](library_edit::RemoveFavorite& remove) {
                          return api_remove_favorite(std::move(client), std::move(token),
                                                     remove.item_id);
                        },
                        [&](library_edit::AddToCollection& add) {
                          return api_add_to_collection(std::move(client), std::move(token),
                                                       add.collection_id, add.item_id);
                        },
                        [&](library_edit::RemoveFromCollection& remove) {
                          return api_remove_from_collection(std::move(client), std::move(token),
                                                            remove.collection_id, remove.item_id);
                        },
                        [&](library_edit::RenameCollection& rename) {
                          // The new title is taken from the copy, so the edit reported afterwards
                          // still contains it.
                          return api_rename_collection(std::move(client), std::move(token),
                                                       rename.id, std::move(rename.title));
                        },
                    },
                    edit);
}

net::Task<EffectResult> run_library_edit(ApiClient client, std::string token, LibraryEdit edit) {
  // The edit is passed as a copy on purpose. Moving it here would leave, for a rename, a result
  // with an emptied title, since the same edit is returned below.
  ApiTask<void> request = edit_library(std::move(client), std::move(token), edit);
  auto result = co_await std::move(request);
  co_return LibraryEdited{.edit = std::move(edit), .result = std::move(result)};
}

// Kept apart from edit_library because these calls yield a CollectionsList rather than nothing,
// and one visit cannot return both task types.
ApiTask<CollectionsList> edit_collections(ApiClient client, std::string token,
                                          CollectionsEdit edit) {
  return std::visit(Overloaded{
                        [&](collections_edit::Create& create) {
                          return api_create_collection(std::move(client), std::move(token),
                                                       std::move(create.title));
                        },
                        [&](collections_edit::Delete& remove) {
                          return api_delete_collection(std::move(client), std::move(token),
                                                       remove.id);
                        },
                    },
                    edit);
}

net::Task<EffectResult> run_collections_edit(ApiClient client, std::string token,
                                             CollectionsEdit edit) {
  // Copied for the same reason as in run_library_edit: a create would otherwise be reported
  // without its title.
  ApiTask<CollectionsList> request = edit_collections(std::move(client), std::move(token), edit);
  auto result = co_await std::move(request);
  co_return CollectionsEdited{.edit = std::move(edit), .result = std::move(result)};
}

}  // namespace

net::Task<EffectResult> run_effect(ApiClient client, std::optional<std::string> token,
                                   Effect effect) {
  // A missing token becomes an empty string and the request is still made; sign-in and bootstrap
  // do not use it at all.
  std::string token_text = std::move(token).value_or("");
  // The effect lives in this coroutine's frame, so its parts can be moved into the chosen helper.
  // The handlers are not coroutines themselves: their captured references are used only during the
  // visit, before anything is awaited.
  net::Task<EffectResult> task = std::visit(
      Overloaded{
          [&](SignIn& sign_in) { return run_sign_in(std::move(client), std::move(sign_in)); },
          [&](LoadBootstrap& load) { return run_bootstrap(std::move(client), load); },
          [&](LoadUserData&) { return run_user_data(std::move(client), std::move(token_text)); },
          [&](LoadItems& load) {
            return run_load_items(std::move(client), std::move(token_text), std::move(load));
          },
          [&](LibraryEdit& edit) {
            return run_library_edit(std::move(client), std::move(token_text), std::move(edit));
          },
          [&](CollectionsEdit& edit) {
            return run_collections_edit(std::move(client), std::move(token_text), std::move(edit));
          },
      },
      effect);
  EffectResult result = co_await std::move(task);
  co_return result;
}

}  // namespace lumora
