/*
 * Sends the service's requests as coroutines, one function for each operation. The usual path is
 * to build the URL from the client, gather the query parameters, and then move all of it into
 * request_json together with a reply reader, or into send_checked where the caller needs only
 * success or failure. Arguments are taken by value, so they live in the coroutine's own frame
 * while the request is awaited. Calls on behalf of a user carry the token as a parameter, added by
 * the small helpers at the top.
 */
#include "lumora/api/client/service.hpp"

#include <fmt/format.h>

#include "lumora/api/net/url.hpp"

#include <utility>

namespace lumora {
namespace {

// The one place that names the token parameter; the other token helpers and the calls below build
// on it, so a change of name is made here.
QueryParams token_params(std::string_view token) {
  return put_param(QueryParams{}, "integration_token", token);
}

QueryParams token_and_item(std::string_view token, std::uint64_t item_id) {
  return put_number_param(token_params(token), "item_id", item_id);
}

QueryParams token_and_shuffle(std::string_view token, bool shuffle) {
  return put_bool_param(token_params(token), "shuffle", shuffle);
}

// Listing, renaming and deleting a collection share this path, and only the HTTP method tells them
// apart: for id 7 each goes to /api/v2/collections/7.json.
std::string collection_path(std::uint64_t id) {
  return fmt::format("/api/v2/collections/{}.json", id);
}

}  // namespace

ApiTask<SignInResponse> api_sign_in(ApiClient client, std::string email, std::string password,
                                    std::string platform, std::string hardware_id) {
  QueryParams params = put_param(QueryParams{}, "email", email);
  params = put_param(std::move(params), "password", password);
  params = put_param(std::move(params), "platform", platform);
  params = put_param(std::move(params), "hardware_id", hardware_id);
  // Built in its own statement because the client is moved in the call below. C++ does not fix the
  // order in which arguments are evaluated, so a join inside that call could read a client already
  // moved from. The other functions keep this order for the same reason.
  std::string url = join_base_url(client, "/api/v1/users/sign_in");
  // read_sign_in_response has two overloads, one for text and one for a ParsedBody; the parameter
  // type of request_json picks between them.
  auto reply = co_await request_json(std::move(client), Method::Post, std::move(url),
                                     std::move(params), &read_sign_in_response);
  co_return reply;
}

// Needs no token, so the parameters are empty.
ApiTask<Bootstrap> api_fetch_bootstrap(ApiClient client) {
  std::string url = join_base_url(client, "/api/v2/endpoint.json");
  auto reply = co_await request_json(std::move(client), Method::Get, std::move(url), QueryParams{},
                                     &read_bootstrap);
  co_return reply;
}

// A reply without "collections" is a decode error here, while missing favorites are accepted.
ApiTask<UserData> api_fetch_user_data(ApiClient client, std::string token) {
  std::string url = join_base_url(client, "/api/v2/endpoint/user.json");
  auto reply = co_await request_json(std::move(client), Method::Get, std::move(url),
                                     token_params(token), &read_user_data);
  co_return reply;
}

ApiTask<ItemsPage> api_list_items(ApiClient client) {
  std::string url = join_base_url(client, "/api/v2/items.json");
  auto reply = co_await request_json(std::move(client), Method::Get, std::move(url), QueryParams{},
                                     &read_items_page);
  co_return reply;
}

// The source is required here, unlike in api_search_items, where it may be absent.
ApiTask<ItemsPage> api_filter_items(ApiClient client, std::uint64_t source_id, bool shuffle) {
  QueryParams params = put_number_param(QueryParams{}, "source", source_id);
  params = put_bool_param(std::move(params), "shuffle", shuffle);
  std::string url = join_base_url(client, "/api/v2/items/filter.json");
  auto reply = co_await request_json(std::move(client), Method::Get, std::move(url),
                                     std::move(params), &read_items_page);
  co_return reply;
}

ApiTask<ItemsPage> api_search_items(ApiClient client, std::string query,
                                    std::optional<std::uint64_t> source_id, bool shuffle) {
  QueryParams params = build_search_params(query, source_id, shuffle);
  std::string url = join_base_url(client, "/api/v2/items/search.json");
  auto reply = co_await request_json(std::move(client), Method::Get, std::move(url),
                                     std::move(params), &read_items_page);
  co_return reply;
}

// Sends the caller's parameters as they are and adds no token, so a page that needs one must be
// given it in the address or in params.
ApiTask<ItemsPage> api_fetch_page(ApiClient client, std::string address, QueryParams params) {
  // Only the scheme and port follow the client; the base URL is not prepended.
  std::string url = rebase_url(client.base_url, address);
  auto reply = co_await request_json(std::move(client), Method::Get, std::move(url),
                                     std::move(params), &read_items_page);
  co_return reply;
}

ApiTask<ItemsPage> api_list_favorites(ApiClient client, std::string token, bool shuffle) {
  std::string url = join_base_url(client, "/api/v2/favorites.json");
  // The token parameters can be built inside the call, since they read only token and shuffle and
  // nothing that is moved here.
  auto reply = co_await request_json(std::move(client), Method::Get, std::move(url),
                                     token_and_shuffle(token, shuffle), &read_items_page);
  co_return reply;
}

ApiTask<ItemsPage> api_list_collection_items(ApiClient client, std::string token,
                                             std::uint64_t collection_id, bool shuffle) {
  std::string url = join_base_url(client, collection_path(collection_id));
  auto reply = co_await request_json(std::move(client), Method::Get, std::move(url),
                                     token_and_shuffle(token, shuffle), &read_items_page);
  co_return reply;
}

// The item is named only in the parameters, whereas api_remove_favorite names it twice: for item
// 42 it deletes /api/v2/favorites/42.json and also sends item_id 42.
ApiTask<void> api_add_favorite(ApiClient client, std::string token, std::uint64_t item_id) {
  std::string url = join_base_url(client, "/api/v2/favorites");
  auto reply = co_await send_checked(std::move(client), Method::Post, std::move(url),
                                     token_and_item(token, item_id));
  co_return reply;
}

ApiTask<void> api_remove_favorite(ApiClient client, std::string token, std::uint64_t item_id) {
  std::string url = join_base_url(client, fmt::format("/api/v2/favorites/{}.json", item_id));
  auto reply = co_await send_checked(std::move(client), Method::Delete, std::move(url),
                                     token_and_item(token, item_id));
  co_return reply;
}

// The collection goes in the path and the item in the parameters: adding item 42 to collection 7
// posts item_id 42 to /api/v2/collections/7/add_item.json.
ApiTask<void> api_add_to_collection(ApiClient client, std::string token,
                                    std::uint64_t collection_id, std::uint64_t item_id) {
  std::string url =
      join_base_url(client, fmt::format("/api/v2/collections/{}/add_item.json", collection_id));
  auto reply = co_await send_checked(std::move(client), Method::Post, std::move(url),
                                     token_and_item(token, item_id));
  co_return reply;
}

// Also a POST, told apart from adding by its path alone. A DELETE on the collection's own path is
// what api_delete_collection sends, and that concerns the whole collection.
ApiTask<void> api_remove_from_collection(ApiClient client, std::string token,
                                         std::uint64_t collection_id, std::uint64_t item_id) {
  std::string url =
      join_base_url(client, fmt::format("/api/v2/collections/{}/remove_item.json", collection_id));
  auto reply = co_await send_checked(std::move(client), Method::Post, std::move(url),
                                     token_and_item(token, item_id));
  co_return reply;
}

// The brackets are part of the parameter name, which api_create_collection uses as well. The title
// is passed on without a check, an empty one included.
ApiTask<void> api_rename_collection(ApiClient client, std::string token,
                                    std::uint64_t collection_id, std::string title) {
  QueryParams params = put_param(token_params(token), "collection[title]", title);
  std::string url = join_base_url(client, collection_path(collection_id));
  auto reply =
      co_await send_checked(std::move(client), Method::Put, std::move(url), std::move(params));
  co_return reply;
}

// The reply is read as a list of collections, not as the single new one, so a caller that wants
// the new collection has to find it in that list.
ApiTask<CollectionsList> api_create_collection(ApiClient client, std::string token,
                                               std::string title) {
  QueryParams params = put_param(token_params(token), "collection[title]", title);
  std::string url = join_base_url(client, "/api/v2/collections.json");
  auto reply = co_await request_json(std::move(client), Method::Post, std::move(url),
                                     std::move(params), &read_collections_list);
  co_return reply;
}

// Success needs a reply that holds "collections". A decode error therefore says only that the
// reply could not be read, not that the collection still exists.
ApiTask<CollectionsList> api_delete_collection(ApiClient client, std::string token,
                                               std::uint64_t collection_id) {
  std::string url = join_base_url(client, collection_path(collection_id));
  auto reply = co_await request_json(std::move(client), Method::Delete, std::move(url),
                                     token_params(token), &read_collections_list);
  co_return reply;
}

}  // namespace lumora
