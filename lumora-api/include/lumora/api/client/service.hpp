#pragma once

// The photo service's operations, one per endpoint: each builds its parameter map and URL and
// sends exactly one request through the request routine. Ids are sent in decimal, flags as
// "true"/"false"; a missing token is sent as an empty "integration_token", never left out.

#include <cstdint>
#include <optional>
#include <string>

#include "lumora/api/client/api_client.hpp"
#include "lumora/api/client/api_error.hpp"
#include "lumora/api/client/query.hpp"
#include "lumora/api/client/replies.hpp"
#include "lumora/api/net/runtime.hpp"
#include "lumora/base/result.hpp"

namespace lumora {

template <typename T>
using ApiTask = net::Task<Result<T, ApiError>>;

ApiTask<SignInResponse> api_sign_in(ApiClient client, std::string email, std::string password,
                                    std::string platform, std::string hardware_id);
ApiTask<Bootstrap> api_fetch_bootstrap(ApiClient client);
ApiTask<UserData> api_fetch_user_data(ApiClient client, std::string token);

// Listings, each one page.
ApiTask<ItemsPage> api_list_items(ApiClient client);  // no parameters at all
ApiTask<ItemsPage> api_filter_items(ApiClient client, std::uint64_t source_id, bool shuffle);
// Exactly build_search_params; no token.
ApiTask<ItemsPage> api_search_items(ApiClient client, std::string query,
                                    std::optional<std::uint64_t> source_id, bool shuffle);
// A listing address the service gave: rebased onto the client's scheme and port when it is on
// the service's host, sent with `params` and nothing else.
ApiTask<ItemsPage> api_fetch_page(ApiClient client, std::string address, QueryParams params);
ApiTask<ItemsPage> api_list_favorites(ApiClient client, std::string token, bool shuffle);
ApiTask<ItemsPage> api_list_collection_items(ApiClient client, std::string token,
                                             std::uint64_t collection_id, bool shuffle);

// Edits whose reply body is only checked, never decoded.
ApiTask<void> api_add_favorite(ApiClient client, std::string token, std::uint64_t item_id);
ApiTask<void> api_remove_favorite(ApiClient client, std::string token, std::uint64_t item_id);
ApiTask<void> api_add_to_collection(ApiClient client, std::string token,
                                    std::uint64_t collection_id, std::uint64_t item_id);
ApiTask<void> api_remove_from_collection(ApiClient client, std::string token,
                                         std::uint64_t collection_id, std::uint64_t item_id);
ApiTask<void> api_rename_collection(ApiClient client, std::string token,
                                    std::uint64_t collection_id, std::string title);

// Answered with the user's collections after the change.
ApiTask<CollectionsList> api_create_collection(ApiClient client, std::string token,
                                               std::string title);
ApiTask<CollectionsList> api_delete_collection(ApiClient client, std::string token,
                                               std::uint64_t collection_id);

}  // namespace lumora
