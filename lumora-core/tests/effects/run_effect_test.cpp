/*
 * Drives run_effect from both ends: the HTTP request that a loopback FakeService records, and the
 * EffectResult that comes back. Each test builds a client on a server's base address and walks a
 * table of rows, where run() spawns the effect on the shared network runtime and waits for it.
 * Tests that look at requests clear the record, run the effect and then read the record, in that
 * order. The failure test uses the address of a server that is already destroyed.
 */
#include "lumora/core/effects/run_effect.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "fake_service/fake_service.hpp"
#include "lumora/core/effects/hardware_id.hpp"
#include "lumora/core/updates/release_check.hpp"

namespace lumora {
namespace {

using fake_service::FakeService;
using fake_service::RecordedRequest;
using fake_service::Reply;

// Blocks the calling thread until the effect ends, for 20 seconds at most, so a hung request fails
// the test instead of stalling it. The arguments are copies, so moving them on leaves the caller's
// client and rows usable for the next round. On a timeout or an abnormal end it adds a failure and
// returns nullopt, so callers assert has_value() before they read the result.
std::optional<EffectResult> run(ApiClient client, std::optional<std::string> token, Effect effect) {
  auto handle = net::network_runtime().spawn(
      run_effect(std::move(client), std::move(token), std::move(effect)));
  auto outcome = handle.wait_for(std::chrono::seconds(20));
  // There are two layers to check, the wait and then the task's own outcome. The double
  // dereference below is valid only when both hold a value.
  if (!outcome || !outcome->has_value()) {
    ADD_FAILURE() << "run_effect did not end normally in time";
    return std::nullopt;
  }
  return std::move(**outcome);
}

ApiClient client_for(std::string_view base_url) {
  auto client = new_api_client_with_base(base_url, app_user_agent());
  EXPECT_TRUE(client.has_value());
  return *client;
}

// What came after "?" in the target; none when there was no "?".
std::optional<std::string> query_of(const RecordedRequest& request) {
  const std::size_t question = request.target.find('?');
  if (question == std::string::npos) return std::nullopt;
  // A target that ends in "?" gives an empty string here, not nullopt, so a row can tell an empty
  // query from none.
  return request.target.substr(question + 1);
}

TEST(RunEffect, SendsEachOperationWithItsMethodPathAndSortedQuery) {
  const auto server = FakeService::start();
  ASSERT_NE(server, nullptr);
  const ApiClient client = client_for(server->base_url());
  // The id differs from machine to machine, so the sign-in row is built from the real one. With no
  // id the row expects an empty parameter, "hardware_id=". Colons stay unencoded in a query, so
  // the id can go into the expected text as it is.
  const std::string hardware_id = format_hardware_id().value_or("");
  const std::optional<std::string> token = "tok";
  const std::optional<std::string> no_token;

  // A query of nullopt means that the target has no "?" at all. That differs from
  // "integration_token=", which operations that need the token send when there is none. The filter
  // and search rows are given a token and expect no trace of it in the query.
  struct Row {
    const char* name;
    Effect effect;
    std::optional<std::string> token;
    const char* method;
    std::string path;
    std::optional<std::string> query;
  };
  // Names in the expected queries are in alphabetical order. A space is sent as "+", "&" as %26
  // and square brackets as %5B and %5D, while "@" and ":" stay as they are. In the search "cats
  // -strict" the last word turns into strict=true, and the space before it remains, which gives
  // "query=cats+".
  const Row rows[] = {
      {"sign-in: platform, hardware id, unencoded at sign",
       SignIn{.email = "ann@lumora.test", .password = "p&w rd"}, no_token, "POST",
       "/api/v1/users/sign_in",
       "email=ann@lumora.test&hardware_id=" + hardware_id +
           "&password=p%26w+rd&platform=" + std::string(platform_key)},
      {"start-up feed", LoadBootstrap{.request = 7}, token, "GET", "/api/v2/endpoint.json",
       std::nullopt},
      {"user data", LoadUserData{}, token, "GET", "/api/v2/endpoint/user.json",
       "integration_token=tok"},
      {"user data without a token", LoadUserData{}, no_token, "GET", "/api/v2/endpoint/user.json",
       "integration_token="},
      {"all: no parameters at all", LoadItems{.source = source::All{}, .request = 1}, token, "GET",
       "/api/v2/items.json", std::nullopt},
      {"filter", LoadItems{.source = source::Filter{.source_id = 5, .shuffle = true}}, token, "GET",
       "/api/v2/items/filter.json", "shuffle=true&source=5"},
      {"search carries no token",
       LoadItems{.source = source::Search{.query = "cats -strict", .source_id = 3}}, token, "GET",
       "/api/v2/items/search.json", "query=cats+&shuffle=false&source_id=3&strict=true"},
      {"search without a token", LoadItems{.source = source::Search{.query = "red car"}}, no_token,
       "GET", "/api/v2/items/search.json", "query=red+car&shuffle=false"},
      {"favourites", LoadItems{.source = source::Favorites{.shuffle = true}}, token, "GET",
       "/api/v2/favorites.json", "integration_token=tok&shuffle=true"},
      {"favourites without a token", LoadItems{.source = source::Favorites{}}, no_token, "GET",
       "/api/v2/favorites.json", "integration_token=&shuffle=false"},
      {"collection", LoadItems{.source = source::Collection{.id = 9}}, token, "GET",
       "/api/v2/collections/9.json", "integration_token=tok&shuffle=false"},
      {"listing address: only its own parameters",
       LoadItems{.source = source::Url{.url = server->base_url() + "/api/v2/items.json?color=Red",
                                       .params = {{"page", "2"}, {"shuffle", "false"}}},
                 .append = true},
       token, "GET", "/api/v2/items.json", "color=Red&page=2&shuffle=false"},
      {"add favourite", LibraryEdit{library_edit::AddFavorite{.item_id = 42}}, token, "POST",
       "/api/v2/favorites", "integration_token=tok&item_id=42"},
      {"remove favourite: id in the path and the query",
       LibraryEdit{library_edit::RemoveFavorite{.item_id = 42}}, token, "DELETE",
       "/api/v2/favorites/42.json", "integration_token=tok&item_id=42"},
      {"add to collection",
       LibraryEdit{library_edit::AddToCollection{.collection_id = 9, .item_id = 42}}, token, "POST",
       "/api/v2/collections/9/add_item.json", "integration_token=tok&item_id=42"},
      {"remove from collection is a POST",
       LibraryEdit{library_edit::RemoveFromCollection{.collection_id = 9, .item_id = 42}}, token,
       "POST", "/api/v2/collections/9/remove_item.json", "integration_token=tok&item_id=42"},
      {"rename: bracketed key encoded, colon not",
       LibraryEdit{library_edit::RenameCollection{.title = "Red: cars", .id = 9}}, token, "PUT",
       "/api/v2/collections/9.json", "collection%5Btitle%5D=Red:+cars&integration_token=tok"},
      {"create", CollectionsEdit{collections_edit::Create{.title = "Trips @ sea"}}, token, "POST",
       "/api/v2/collections.json", "collection%5Btitle%5D=Trips+@+sea&integration_token=tok"},
      {"delete", CollectionsEdit{collections_edit::Delete{.id = 9}}, no_token, "DELETE",
       "/api/v2/collections/9.json", "integration_token="},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The server is shared by all rows and keeps adding to its record, so without this the count
    // below would be wrong from the second row on.
    server->clear_requests();
    ASSERT_TRUE(run(client, row.token, row.effect).has_value());
    const std::vector<RecordedRequest> seen = server->requests();
    ASSERT_EQ(seen.size(), 1u);  // one request, never a retry
    EXPECT_EQ(seen[0].method, row.method);
    EXPECT_EQ(seen[0].path, row.path);
    EXPECT_EQ(query_of(seen[0]), row.query);
    // POST and PUT operations carry their parameters in the query too, so no row expects a body.
    EXPECT_EQ(seen[0].body, "");
    EXPECT_EQ(seen[0].header("Accept"), "application/json, text/plain, */*");
  }
}

// Unlike the sorted queries above, a listing address keeps its own text and order, and extra
// parameters go at the end. In the first row shuffle=true stays ahead of page=2, where sorting
// would swap them.
TEST(RunEffect, SendsAListingAddressAsTheServiceGaveIt) {
  const auto server = FakeService::start();
  ASSERT_NE(server, nullptr);
  const ApiClient client = client_for(server->base_url());
  const std::string port = std::to_string(server->port());
  const QueryParams page_two = {{"page", "2"}};

  struct Row {
    const char* name;
    std::string address;
    QueryParams params;
    std::string target;
    std::string host;
  };
  const Row rows[] = {
      {"a query already: joined with &", server->base_url() + "/api/v2/items.json?shuffle=true",
       page_two, "/api/v2/items.json?shuffle=true&page=2", "127.0.0.1:" + port},
      {"no parameters: unchanged",
       server->base_url() + "/api/v2/items.json?page=3",
       {},
       "/api/v2/items.json?page=3",
       "127.0.0.1:" + port},
      {"another host: sent unchanged", "http://localhost:" + port + "/api/v2/items.json", page_two,
       "/api/v2/items.json?page=2", "localhost:" + port},
      {"same host, another port: rebased", "http://127.0.0.1:1/api/v2/items.json?x=1", page_two,
       "/api/v2/items.json?x=1&page=2", "127.0.0.1:" + port},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    server->clear_requests();
    ASSERT_TRUE(run(client, "tok",
                    LoadItems{.source = source::Url{.url = row.address, .params = row.params}})
                    .has_value());
    const std::vector<RecordedRequest> seen = server->requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].target, row.target);
    EXPECT_EQ(seen[0].header("Host"), row.host);
  }
}

// An answer repeats the request number, the append flag and the source or edit it belongs to, next
// to the error. The receiver can then match it to what was asked even when the service sent
// nothing.
TEST(RunEffect, EchoesWhatTheAnswerNeedsAlsoOnFailure) {
  // Declared outside the block because the address must outlive the server that chose the port.
  std::string stopped_base;
  {
    const auto server = FakeService::start();
    ASSERT_NE(server, nullptr);
    stopped_base = server->base_url();
  }  // nothing listens there any more
  const ApiClient client = client_for(stopped_base);
  // These values are named because each appears twice in its row, once in the effect and once in
  // the expected answer.
  const ItemsSource search = source::Search{.query = "cats", .source_id = 4, .shuffle = true};
  const ItemsSource address =
      source::Url{.url = stopped_base + "/api/v2/items.json?q=1", .params = {{"page", "3"}}};
  const LibraryEdit rename = library_edit::RenameCollection{.title = "Trips", .id = 3};
  const CollectionsEdit create = collections_edit::Create{.title = "New"};
  const CollectionsEdit remove = collections_edit::Delete{.id = 8};
  const ApiError offline_kind = api_error::Offline{};

  struct Row {
    const char* name;
    Effect effect;
    EffectResult expected;  // with an Offline error; its text is the transfer's own
  };
  const Row rows[] = {
      {"search page", LoadItems{.source = search, .request = 5, .append = false},
       ItemsLoaded{.result = fail(offline_kind), .request = 5, .append = false, .source = search}},
      {"next page", LoadItems{.source = address, .request = 6, .append = true},
       ItemsLoaded{.result = fail(offline_kind), .request = 6, .append = true, .source = address}},
      {"start-up feed", LoadBootstrap{.request = 11},
       BootstrapLoaded{.result = fail(offline_kind), .request = 11}},
      {"rename", LibraryEdit{rename}, LibraryEdited{.edit = rename, .result = fail(offline_kind)}},
      {"create", CollectionsEdit{create},
       CollectionsEdited{.edit = create, .result = fail(offline_kind)}},
      {"delete", CollectionsEdit{remove},
       CollectionsEdited{.edit = remove, .result = fail(offline_kind)}},
      {"sign-in", SignIn{.email = "a@b.c", .password = "x"},
       SignedIn{.result = fail(offline_kind)}},
  };
  // Blank out the transfer's error text so that whole values compare.
  auto without_text = [](EffectResult result) {
    // Replaces only an Offline error. A success or another kind of error passes through unchanged,
    // so it still differs from the expected value and fails the row.
    auto blank = [](auto& outcome) {
      if (!outcome.has_value() && std::holds_alternative<api_error::Offline>(outcome.error())) {
        outcome = fail(ApiError{api_error::Offline{}});
      }
    };
    // One generic call serves every alternative of EffectResult, which requires each of them to
    // have a member named result.
    std::visit([&](auto& answer) { blank(answer.result); }, result);
    return result;
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::optional<EffectResult> result = run(client, "tok", row.effect);
    ASSERT_TRUE(result.has_value());
    // Comparing variants checks the alternative first and then its value, so an answer of the
    // wrong type fails here as well as a wrong field.
    EXPECT_EQ(without_text(*result), row.expected);
  }
}

// What a reply means depends on the operation. An empty body is fine for a library edit but a
// Decode error for a collection create, which has to read the new list from it. A body with an
// error text turns an edit into an Api error, while a page of HTML doesn't harm it.
TEST(RunEffect, JudgesSuccessRepliesByTheirBody) {
  const auto server = FakeService::start();
  ASSERT_NE(server, nullptr);
  const ApiClient client = client_for(server->base_url());
  const LibraryEdit add = library_edit::AddFavorite{.item_id = 1};
  const CollectionsEdit create = collections_edit::Create{.title = "New"};

  struct Row {
    const char* name;
    std::string method;
    std::string path;
    Reply reply;
    Effect effect;
    std::string outcome;  // "ok", or the ApiError alternative
  };
  // Flattens two nested variants into one word, so a single text column in the table can name
  // success or the kind of error. The outer visit picks the answer type, the inner one the error.
  auto outcome_of = [](const EffectResult& result) {
    return std::visit(
        [](const auto& answer) -> std::string {
          if (answer.result.has_value()) return "ok";
          return std::visit(
              [](const auto& error) -> std::string {
                using E = std::decay_t<decltype(error)>;
                // E is the bare type. The parameter is a const reference, and with that left on,
                // none of these comparisons would match.
                if constexpr (std::is_same_v<E, api_error::Offline>) {
                  return "Offline";
                } else if constexpr (std::is_same_v<E, api_error::Http>) {
                  return "Http";
                } else if constexpr (std::is_same_v<E, api_error::Api>) {
                  return "Api";
                } else if constexpr (std::is_same_v<E, api_error::Decode>) {
                  return "Decode";
                } else {
                  // Takes whatever the four branches above did not, so a further ApiError
                  // alternative would be reported as "Url" until it gets a branch of its own.
                  return "Url";
                }
              },
              answer.result.error());
        },
        result);
  };
  // The 503 row shows that the status comes before the body: its JSON message is readable, yet the
  // outcome is Http. In the last row the method, path and reply only fill their columns, because
  // the effect fails before a request is made.
  const Row rows[] = {
      {"edit with an error text", "POST", "/api/v2/favorites", Reply{.body = R"({"error":"nope"})"},
       LibraryEdit{add}, "Api"},
      {"edit with an empty body", "POST", "/api/v2/favorites",
       Reply{.content_type = "", .body = ""}, LibraryEdit{add}, "ok"},
      {"edit with a page of HTML", "POST", "/api/v2/favorites",
       Reply{.content_type = "text/html", .body = "<html>fine</html>"}, LibraryEdit{add}, "ok"},
      {"create answered with nothing", "POST", "/api/v2/collections.json",
       Reply{.content_type = "", .body = ""}, CollectionsEdit{create}, "Decode"},
      {"create answered with its list", "POST", "/api/v2/collections.json",
       Reply{.body = R"({"collections":[{"id":1,"title":"New"}]})"}, CollectionsEdit{create}, "ok"},
      {"listing refused", "GET", "/api/v2/items.json",
       Reply{.status = 503, .body = R"({"message":"busy"})"}, LoadItems{}, "Http"},
      {"listing address that is no URL: nothing sent", "GET", "/unused", Reply{},
       LoadItems{.source = source::Url{.url = "no address", .params = {}}}, "Url"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Must come before the effect runs. Three rows share POST /api/v2/favorites with different
    // replies, so they rely on a later route taking the place of an earlier one.
    server->route(row.method, row.path, row.reply);
    const std::optional<EffectResult> result = run(client, "tok", row.effect);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(outcome_of(*result), row.outcome);
  }
}

}  // namespace
}  // namespace lumora
