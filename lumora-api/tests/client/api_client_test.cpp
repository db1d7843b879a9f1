/*
 * Runs the API client against a FakeService and compares the results, the errors and the requests
 * that the service recorded. A test sets its routes first, then runs a client task to its end and
 * unpacks two layers: whether the task had an outcome at all, and the Result inside it. The
 * fixture holds one service and one client for a test, while the tests of base URLs and of
 * check_response need no service. The test of hung previews starts its own service, with more
 * threads and a long hold.
 */
#include "lumora/api/client/api_client.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fake_service/fake_service.hpp"
#include "lumora/api/client/replies.hpp"
#include "lumora/api/client/service.hpp"
#include "test_support/run_task.hpp"

namespace lumora {
namespace {

using fake_service::Delivery;
using fake_service::FakeService;
using fake_service::Reply;

constexpr std::string_view user_agent = "Lumora/4.1.0 (linux)";

// GoogleTest builds a new fixture object for each test, so routes and recorded requests do not
// carry over from one test to the next. A failed assertion in SetUp keeps the test body from
// running, so the bodies use service_ and client_ unchecked.
class ApiClientLoopback : public ::testing::Test {
 protected:
  void SetUp() override {
    service_ = FakeService::start();
    ASSERT_TRUE(service_);
    // The added slash has to be trimmed by the client. If it stayed, the recorded targets would
    // start with "//api" and the comparisons of whole targets would fail.
    auto client = new_api_client_with_base(service_->base_url() + "/", user_agent);
    ASSERT_TRUE(client);
    client_ = *client;
  }

  // Joins the path to the fixture's base and runs the request to its end. A task without an
  // outcome is turned into an Offline error with a text of its own, so callers have a single
  // Result to check.
  Result<RawResponse, ApiError> send(Method method, std::string_view path,
                                     QueryParams params = {}) {
    auto outcome = lumora::testing::run_task(
        send_request(client_, method, join_base_url(client_, path), std::move(params)));
    if (!outcome) return fail(api_error::Offline{.error = "test: no outcome"});
    return std::move(*outcome);
  }

  // Like send, but the body also goes through read_items_page, so a reply that passes the status
  // check can still fail here with a Decode error.
  Result<ItemsPage, ApiError> request_page(std::string_view path) {
    auto outcome = lumora::testing::run_task(
        request_json(client_, Method::Get, join_base_url(client_, path), {}, read_items_page));
    if (!outcome) return fail(api_error::Offline{.error = "test: no outcome"});
    return std::move(*outcome);
  }

  // Held by pointer so that a test can stop the service early by resetting it.
  std::unique_ptr<FakeService> service_;
  ApiClient client_;
};

TEST_F(ApiClientLoopback, SendsAcceptUserAgentAndEveryParameterInTheQuery) {
  struct Row {
    Method method;
    const char* wire;
    QueryParams params;
    const char* target;
  };
  // The parameters keep the order in which they were put, page before query, and the space in "red
  // car" is written as "+".
  const QueryParams search = put_param(put_number_param({}, "page", 2), "query", "red car");
  // POST and PUT carry the same parameters as GET and DELETE, and in the query too: the checks
  // below want an empty body and no Content-Type for every method. The row without parameters
  // shows that no bare "?" is left at the end.
  const Row rows[] = {
      {Method::Get, "GET", search, "/api/v2/items.json?page=2&query=red+car"},
      {Method::Get, "GET", {}, "/api/v2/items.json"},
      {Method::Post, "POST", search, "/api/v2/items.json?page=2&query=red+car"},
      {Method::Put, "PUT", search, "/api/v2/items.json?page=2&query=red+car"},
      {Method::Delete, "DELETE", search, "/api/v2/items.json?page=2&query=red+car"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.wire) + " " + row.target);
    // The service keeps its requests across rows. Without clearing them, the count below would be
    // 2 in the second row and requests[0] would still be the first row's.
    service_->clear_requests();
    service_->route(row.wire, "/api/v2/items.json", Reply{.body = "{}"});
    auto response = send(row.method, "/api/v2/items.json", row.params);
    ASSERT_TRUE(response) << debug_string(response.error());
    EXPECT_EQ(*response, (RawResponse{.status = 200, .body = "{}"}));
    auto requests = service_->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, row.wire);
    EXPECT_EQ(requests[0].target, row.target);
    EXPECT_EQ(requests[0].body, "");
    EXPECT_EQ(requests[0].header("Accept"), "application/json, text/plain, */*");
    EXPECT_EQ(requests[0].header("User-Agent"), user_agent);
    EXPECT_EQ(requests[0].header("Content-Type"), std::nullopt);
  }
}

TEST(ApiClientBase, TrailingSlashesAreRemovedAndPathsJoinDirectly) {
  struct Row {
    const char* base;
    const char* joined;
  };
  const Row rows[] = {{"https://lumoraapp.com", "https://lumoraapp.com/api/v2/items.json"},
                      {"https://lumoraapp.com//", "https://lumoraapp.com/api/v2/items.json"},
                      {"https://lumoraapp.com/v/", "https://lumoraapp.com/v/api/v2/items.json"},
                      {"///", "/api/v2/items.json"},
                      {"", "/api/v2/items.json"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.base);
    auto client = new_api_client_with_base(row.base, user_agent);
    ASSERT_TRUE(client);
    EXPECT_EQ(join_base_url(*client, "/api/v2/items.json"), row.joined);
  }
  auto built_in = new_api_client(user_agent);
  ASSERT_TRUE(built_in);
  EXPECT_EQ(built_in->base_url, default_base_url);
  // A line break inside a header value would end the header early, so an agent that holds one
  // makes the building of the client fail rather than a later request.
  EXPECT_FALSE(new_api_client_with_base("https://lumoraapp.com", "bad\nagent"));
}

// Trimming "////" leaves an empty base, so the URL is the bare path, with neither scheme nor host.
// Building the client still succeeds; the request is what fails, with a Url error.
TEST_F(ApiClientLoopback, BaseOfOnlySlashesGivesUrlAndSendsNothing) {
  auto slashes = new_api_client_with_base("////", user_agent);
  ASSERT_TRUE(slashes);
  auto outcome = lumora::testing::run_task(
      send_request(*slashes, Method::Get, join_base_url(*slashes, "/api/v2/items.json"), {}));
  ASSERT_TRUE(outcome);
  ASSERT_FALSE(*outcome);
  EXPECT_TRUE(std::holds_alternative<api_error::Url>(outcome->error()));
  EXPECT_TRUE(service_->requests().empty());
}

// In the rows, a status from 200 to 299 passes unless the body is an object whose "error" is a
// text, even an empty one, which gives Api. Other statuses give Http, whose message is "message"
// if that is a text, else "error" if that is one, else none. A row without an expected error must
// pass.
TEST(CheckResponse, JudgesStatusAndErrorMembers) {
  struct Row {
    const char* name;
    std::uint16_t status;
    std::string_view body;
    std::optional<ApiError> expected;
  };
  using api_error::Api;
  using api_error::Http;
  // Type decides, not content: with 404, an empty "message" still wins over "error":"e", but the
  // number 1 does not count as a message and "e" is taken. A body that is not a JSON object offers
  // no members, so 200 with HTML passes and 404 with HTML has no message.
  const Row rows[] = {
      {"204 empty", 204, "", std::nullopt},
      {"200 object", 200, R"({"items":[]})", std::nullopt},
      {"200 text error", 200, R"({"error":"quota"})", Api{.message = "quota"}},
      {"200 empty text error", 200, R"({"error":""})", Api{.message = ""}},
      {"200 number error", 200, R"({"error":3})", std::nullopt},
      {"200 null error", 200, R"({"error":null})", std::nullopt},
      {"200 array body", 200, R"(["error"])", std::nullopt},
      {"200 not JSON", 200, "<html>error</html>", std::nullopt},
      {"299 is success", 299, "", std::nullopt},
      {"300 is not", 300, "", Http{.status = 300, .message = std::nullopt}},
      {"404 message wins", 404, R"({"error":"e","message":"m"})",
       Http{.status = 404, .message = "m"}},
      {"404 error only", 404, R"({"error":"e"})", Http{.status = 404, .message = "e"}},
      {"404 empty message", 404, R"({"message":"","error":"e"})",
       Http{.status = 404, .message = ""}},
      {"404 message not a text", 404, R"({"message":1,"error":"e"})",
       Http{.status = 404, .message = "e"}},
      {"404 HTML", 404, "<html><body>Not Found</body></html>",
       Http{.status = 404, .message = std::nullopt}},
      {"500 array", 500, R"(["message"])", Http{.status = 500, .message = std::nullopt}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto checked = check_response(row.status, row.body);
    if (!row.expected) {
      EXPECT_TRUE(checked) << debug_string(checked.error());
    } else {
      ASSERT_FALSE(checked);
      EXPECT_EQ(checked.error(), *row.expected);
    }
  }
}

TEST_F(ApiClientLoopback, RefusedConnectionIsOfflineWithoutTheToken) {
  // Copied before the reset, because the service that knows its address is gone afterwards.
  const std::string base = service_->base_url();
  // Destroying the service leaves nothing to accept connections at the base, which is what makes
  // the request below fail.
  service_.reset();
  auto outcome =
      lumora::testing::run_task(send_request(client_, Method::Get, base + "/api/v2/endpoint.json",
                                             put_param({}, "integration_token", "tok-123-secret")));
  ASSERT_TRUE(outcome);
  ASSERT_FALSE(*outcome);
  const auto* offline = std::get_if<api_error::Offline>(&outcome->error());
  ASSERT_TRUE(offline);
  // The token travels in the query, so an error text that quoted the URL would show it. The second
  // check looks for a piece of the path, which catches such a quote even if only the token were
  // masked.
  EXPECT_EQ(offline->error.find("tok-123-secret"), std::string::npos);
  EXPECT_EQ(offline->error.find("endpoint"), std::string::npos);
}

TEST_F(ApiClientLoopback, BodyCutShortIsOffline) {
  // The reply starts with a success status and then breaks off. The client must report a failed
  // transfer and not hand over the part of the 2000 bytes that arrived.
  service_->route("GET", "/cut",
                  Reply{.body = std::string(2000, 'a'), .delivery = Delivery::CutOff});
  auto response = send(Method::Get, "/cut");
  ASSERT_FALSE(response);
  EXPECT_TRUE(std::holds_alternative<api_error::Offline>(response.error()));
}

TEST_F(ApiClientLoopback, InvalidUtf8InTheBodyBecomesReplacementCharacters) {
  // Neither 0xFF nor 0xFE can start a UTF-8 sequence, so each gives one U+FFFD. The final 0xC3
  // opens a sequence of two bytes whose second is absent, which gives a third. Each replacement is
  // three bytes long.
  service_->route("GET", "/bytes",
                  Reply{.content_type = "text/plain", .body = "ok \xff\xfe end \xc3"});
  auto response = send(Method::Get, "/bytes");
  ASSERT_TRUE(response);
  EXPECT_EQ(response->body, "ok \xEF\xBF\xBD\xEF\xBF\xBD end \xEF\xBF\xBD");
}

TEST_F(ApiClientLoopback, RequestJsonDecodesOnlyCheckedBodies) {
  // 600 bytes whose halves differ. The error keeps the first 500, that is 300 of 'x' and 200 of
  // 'y', so a cut at the wrong end or length would show.
  const std::string long_body = std::string(300, 'x') + std::string(300, 'y');
  service_->route("GET", "/empty", Reply{.status = 204, .content_type = ""});
  service_->route("GET", "/long", Reply{.content_type = "text/plain", .body = long_body});
  service_->route("GET", "/missing", Reply{.status = 404, .body = R"({"message":"no such list"})"});
  service_->route("GET", "/page", Reply{.body = R"({"meta":{"count":30,"refresh_url":"/r"}})"});

  // A 204 without a body passes the status check, yet an empty text is no JSON, so the failure
  // comes from the decoding and carries the empty body.
  auto empty = request_page("/empty");
  ASSERT_FALSE(empty);
  const auto* decode = std::get_if<api_error::Decode>(&empty.error());
  ASSERT_TRUE(decode);
  EXPECT_EQ(decode->body, "");

  auto cut = request_page("/long");
  ASSERT_FALSE(cut);
  decode = std::get_if<api_error::Decode>(&cut.error());
  ASSERT_TRUE(decode);
  EXPECT_EQ(decode->body, long_body.substr(0, 500));

  // The status is judged before the body is decoded, so this is an Http error with the service's
  // message and not a Decode error.
  auto missing = request_page("/missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), ApiError(api_error::Http{.status = 404, .message = "no such list"}));

  // The body has no "items" and no count of search results. Neither makes the page unreadable, and
  // the absent count reads as nullopt.
  auto page = request_page("/page");
  ASSERT_TRUE(page) << debug_string(page.error());
  EXPECT_EQ(page->meta,
            (Meta{.count = 30, .refresh_url = "/r", .search_results_count = std::nullopt}));
}

TEST_F(ApiClientLoopback, SendCheckedPassesOnlyCleanReplies) {
  service_->route("POST", "/ok", Reply{.body = R"({"status":"ok"})"});
  service_->route("POST", "/refused", Reply{.body = R"({"error":"not yours"})"});
  struct Row {
    const char* path;
    std::optional<ApiError> expected;
  };
  // The second row has status 200, so a refusal is seen only by its "error" member. The third path
  // has no route, which the service answers with 404 and nothing that reads as a message.
  const Row rows[] = {{"/ok", std::nullopt},
                      {"/refused", api_error::Api{.message = "not yours"}},
                      {"/unrouted", api_error::Http{.status = 404, .message = std::nullopt}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    auto outcome = lumora::testing::run_task(
        send_checked(client_, Method::Post, join_base_url(client_, row.path), {}));
    ASSERT_TRUE(outcome);
    if (!row.expected) {
      EXPECT_TRUE(*outcome);
    } else {
      ASSERT_FALSE(*outcome);
      EXPECT_EQ(outcome->error(), *row.expected);
    }
  }
}

TEST_F(ApiClientLoopback, ServiceMessagesEchoingTheRequestCarryNoSecret) {
  // Both secrets hold characters that percent-encoding changes, such as the space, "&" and "/".
  // Their encoded forms therefore differ from the plain ones, and masking the plain text alone
  // would let the echoed target through.
  const std::string password = "pa ss+w0rd&x=y";
  const std::string token = "tok/123+secret";
  // The service repeats the whole request target, which holds the secrets encoded.
  auto echo = [](int status, std::string member) {
    return [status, member](const fake_service::RecordedRequest& request) {
      return Reply{.status = status,
                   .body = "{\"" + member + "\": \"bad " + request.target + "\"}"};
    };
  };
  struct Row {
    const char* name;
    int status;
    const char* member;
  };
  // The first two rows take the path of Http errors and the last that of Api errors, so the
  // masking has to hold on both.
  const Row rows[] = {
      {"400 with a message", 400, "message"},
      {"401 with an error", 401, "error"},
      {"200 with an error", 200, "error"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    service_->route("POST", "/api/v1/users/sign_in", echo(row.status, row.member));
    service_->route("GET", "/api/v2/endpoint/user.json", echo(row.status, row.member));
    auto signed_in =
        lumora::testing::run_task(api_sign_in(client_, "me@example.com", password, "linux", "hw"));
    auto user = lumora::testing::run_task(api_fetch_user_data(client_, token));
    ASSERT_TRUE(signed_in && user);
    ASSERT_FALSE(*signed_in);
    ASSERT_FALSE(*user);
    const std::string shown[] = {debug_string(signed_in->error()), debug_string(user->error())};
    for (const std::string& text : shown) {
      for (const std::string& secret :
           {password, encode_query_component(password), encode_uri_component(password), token,
            encode_query_component(token), encode_uri_component(token)}) {
        EXPECT_EQ(text.find(secret), std::string::npos) << text;
      }
      // The secret must be masked inside the message, not the message dropped: the start of the
      // echoed path has to survive beside the "***".
      EXPECT_NE(text.find("***"), std::string::npos) << text;
      EXPECT_NE(text.find("bad /api/"), std::string::npos) << text;
    }
  }
}

TEST_F(ApiClientLoopback, ServiceMessagesInAnyOtherSpellingOfTheSecretCarryNoneOfIt) {
  const std::string password = "Sesame-\u00d6ffne-Dich";
  struct Row {
    const char* name;
    std::string message;
    std::optional<std::string> shown;  // none: the kind's own text
  };
  // The first three messages hold the whole password in another spelling: "%c3%96" is the UTF-8 of
  // U+00D6, 214 is 0xD6 in decimal, and O with U+0308 is its decomposed form. Only the match is
  // replaced, so the "!" stays. The last holds 9 of the 17 characters, and there the whole message
  // is given up.
  const Row rows[] = {
      {"lower-case percent-encoding", "bad sesame-%c3%96ffne-dich", "bad ***"},
      {"HTML escapes", "bad Sesame-&#214;ffne-Dich", "bad ***"},
      {"decomposed and upper-cased", "bad SESAME-O\u0308FFNE-DICH!", "bad ***!"},
      {"a long piece", "your password Sesame-\u00d6f is wrong", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    service_->route("POST", "/api/v1/users/sign_in",
                    Reply{.status = 401, .body = "{\"message\": \"" + row.message + "\"}"});
    auto signed_in =
        lumora::testing::run_task(api_sign_in(client_, "me@example.com", password, "linux", "hw"));
    ASSERT_TRUE(signed_in);
    ASSERT_FALSE(*signed_in);
    EXPECT_EQ(signed_in->error(), (ApiError{api_error::Http{.status = 401, .message = row.shown}}));
  }
}

TEST_F(ApiClientLoopback, LargeBodiesAreReadWholeOnEitherSideOfTheBlockingBound) {
  // The pad takes up whatever length the row asks for. It ends in a byte that is not UTF-8, so a
  // body reads as JSON only if that byte, near its very end, is dealt with too.
  const std::string head = R"({"meta":{"count":7},"pad":")";
  const std::string tail = "\xff\"}";
  struct Row {
    const char* name;
    std::size_t size;
    bool valid;
  };
  const Row rows[] = {
      {"just below the bound", blocking_parse_threshold - 1, true},
      {"just above the bound", blocking_parse_threshold + 1, true},
      {"above the bound and cut short of JSON", blocking_parse_threshold + 64, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string body = head + std::string(row.size - head.size() - tail.size(), 'p') + tail;
    // Drops the closing brace, so the text ends inside the object. The parser finds that out only
    // at the end, and its message has to give the position.
    if (!row.valid) body.pop_back();
    // Guards the sum above: a body of another size could fall on the other side of the bound and
    // the row would test nothing.
    ASSERT_EQ(body.size(), row.size - (row.valid ? 0 : 1));
    service_->route("GET", "/big", Reply{.body = body});
    auto page = request_page("/big");
    if (row.valid) {
      ASSERT_TRUE(page) << debug_string(page.error());
      EXPECT_EQ(page->meta.count, 7u);
    } else {
      ASSERT_FALSE(page);
      const auto* decode = std::get_if<api_error::Decode>(&page.error());
      ASSERT_TRUE(decode) << debug_string(page.error());
      EXPECT_NE(decode->source.find("at byte"), std::string::npos) << decode->source;
    }
  }
}

// A host whose previews hang, more of them than the images may have in flight: a search and
// the list of all photos come back all the same, and other pictures from the same host once
// the hung ones are let go.
TEST(ApiClientStalledHost, HungPreviewsHoldUpNoServiceCallAndNoImageOnceLetGo) {
  // Four more than one host may have at a time, so some previews are still waiting for a place
  // when they are cancelled, while the others are in the middle of a transfer.
  constexpr std::size_t hung_previews = net::max_transfers_per_host + 4;
  constexpr int other_images = 4;
  // Held past every bound of the test: hung for as long as it runs.
  auto service = FakeService::start({.threads = 32, .hold_limit = std::chrono::seconds(120)});
  ASSERT_TRUE(service);
  auto never = std::make_shared<fake_service::Gate>();
  service->route("GET", "/previews/held.jpg",
                 Reply{.content_type = "image/jpeg", .body = "late", .hold = never});
  service->route("GET", "/previews/other.jpg", Reply{.content_type = "image/jpeg", .body = "jpg"});
  const Reply empty_page{.body = R"({"items":[],"meta":{"count":0}})"};
  service->route("GET", "/api/v2/items.json", empty_page);
  service->route("GET", "/api/v2/items/search.json", empty_page);
  auto client = new_api_client_with_base(service->base_url(), user_agent);
  // Pictures go through an HTTP client of the Images lane, apart from the API client. That
  // separation is what the test relies on when it expects the service calls to get through.
  auto previews = net::HttpClient::build(std::string(user_agent), net::Lane::Images);
  ASSERT_TRUE(client && previews);
  using Fetched = Result<net::Response, net::TransferError>;
  auto fetch_image = [&](std::string path, const Cancellation& cancellation) {
    net::Request request{.url = service->base_url() + path};
    return net::network_runtime().spawn(previews->fetch(std::move(request), cancellation));
  };

  // One Cancellation for each preview, kept here so that the test can cancel them after their
  // fetches have been spawned.
  std::vector<Cancellation> let_go(hung_previews);
  std::vector<net::JoinHandle<Fetched>> hung;
  for (std::size_t i = 0; i < hung_previews; ++i) {
    // The route matches the path without its query, so the number gives each preview its own URL
    // and still leads to the held reply.
    hung.push_back(fetch_image("/previews/held.jpg?n=" + std::to_string(i), let_go[i]));
  }
  // Waits for the limit and not for all the previews, since those beyond it cannot reach the
  // service yet. It has to come before the calls below, so that they meet a host that is already
  // full.
  EXPECT_TRUE(service->wait_for_requests(net::max_transfers_per_host, lumora::testing::task_bound));

  auto search = net::spawn_task(api_search_items, *client, std::string("lake"),
                                std::optional<std::uint64_t>{}, false);
  auto all = net::spawn_task(api_list_items, *client);
  std::vector<net::JoinHandle<Fetched>> images;
  for (int i = 0; i < other_images; ++i) images.push_back(fetch_image("/previews/other.jpg", {}));

  // One bound for all, so that a fault shows in one wait rather than one per request.
  const auto deadline = std::chrono::steady_clock::now() + lumora::testing::task_bound;
  // Gives the time that remains, so each wait shortens the next and the waits together stay within
  // the one deadline.
  auto left = [&] { return deadline - std::chrono::steady_clock::now(); };
  // These results are awaited before anything is cancelled. With the cancelling moved above this
  // loop, the test would no longer show that the service calls pass the hung previews.
  for (auto* page : {&search, &all}) {
    auto outcome = page->wait_for(left());
    ASSERT_TRUE(outcome && outcome->has_value());
    EXPECT_TRUE(outcome->value().has_value()) << debug_string(outcome->value().error());
  }
  // Their cards scrolled away: nothing waits for the hung ones any more.
  for (const Cancellation& cancellation : let_go) cancellation.cancel();
  for (auto& image : images) {
    auto outcome = image.wait_for(left());
    ASSERT_TRUE(outcome && outcome->has_value());
    ASSERT_TRUE(outcome->value().has_value()) << outcome->value().error().message;
    EXPECT_EQ(outcome->value()->body, "jpg");
  }
  // The gate is still closed, so none of them can have received "late". Each has to end as
  // Cancelled, whether it was in transfer or still waiting for a place.
  for (auto& preview : hung) {
    auto outcome = preview.wait_for(left());
    ASSERT_TRUE(outcome && outcome->has_value() && !outcome->value().has_value());
    EXPECT_EQ(outcome->value().error().kind, net::TransferErrorKind::Cancelled);
  }
  // Releases the held replies before the service is destroyed at the end of the scope, instead of
  // leaving them to the hold limit of 120 seconds.
  never->open();
}

// On the runtime's blocking pool, where a body above the blocking bound is read: the start's
// library and the answer to creating or deleting a collection are read however many photo ids
// they list, while small values to the byte bound are a Decode error.
TEST_F(ApiClientLoopback, ALargeLibraryIsReadAndSmallValuesToTheBoundAreADecodeError) {
  // The loop starts at 1 because the first id is already there, which makes 250,000 ids with no
  // comma at the end.
  std::string ids = "12345678";
  for (int i = 1; i < 250'000; ++i) ids += ",12345678";
  // The outer object is left open on purpose: one reply adds "favorites" before closing it, the
  // other two close it at once.
  const std::string collections = R"({"collections":[{"id":7,"title":"All","items_flat":[)" + ids +
                                  R"(],"items_count":250000}])";
  // Without this size the replies would be read off the blocking pool, and the test would miss the
  // case it is for.
  ASSERT_GT(collections.size(), blocking_parse_threshold);
  service_->route("GET", "/api/v2/endpoint/user.json",
                  Reply{.body = collections + R"(,"favorites":[)" + ids + "]}"});
  service_->route("POST", "/api/v2/collections.json", Reply{.body = collections + "}"});
  service_->route("DELETE", "/api/v2/collections/7.json", Reply{.body = collections + "}"});
  // Each round adds two bytes and runs only with four to spare, which leaves room for the closing
  // "]}". The body thus stays within the byte bound, and the error must come from the number of
  // values.
  std::string small = R"({"items":[],"pad":[0)";
  while (small.size() + 4 <= max_reply_body_bytes) small += ",0";
  service_->route("GET", "/small", Reply{.body = small + "]}"});

  // The ids are kept as one text joined by commas, so size() counts characters, here 2,249,999,
  // and not ids.
  const std::size_t joined = 250'000 * 9 - 1;  // 8 digits and a comma each
  auto library = lumora::testing::run_task(api_fetch_user_data(client_, "token-1"));
  ASSERT_TRUE(library);
  ASSERT_TRUE(library->has_value()) << debug_string(library->error());
  EXPECT_EQ(library->value().favorites.size(), joined);
  ASSERT_EQ(library->value().collections.size(), 1u);
  EXPECT_EQ(library->value().collections[0].items_flat.size(), joined);
  // The unary plus turns each lambda into a plain function pointer. Two lambdas have two types,
  // and the braced list needs a single one.
  for (auto* change :
       {+[](ApiClient client) { return api_create_collection(client, "token-1", "All"); },
        +[](ApiClient client) { return api_delete_collection(client, "token-1", 7); }}) {
    auto list = lumora::testing::run_task(change(client_));
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->has_value()) << debug_string(list->error());
    EXPECT_EQ(list->value().collections.at(0).items_flat.size(), joined);
  }
  auto over = request_page("/small");
  ASSERT_FALSE(over);
  const auto* decode = std::get_if<api_error::Decode>(&over.error());
  ASSERT_TRUE(decode) << debug_string(over.error());
  EXPECT_NE(decode->source.find("more than"), std::string::npos) << decode->source;
}

// The body is bounded as it arrives, with or without a declared length; a reply past the bound
// fails as one past the budget does, by its status first.
TEST_F(ApiClientLoopback, AReplyOfMoreBytesThanTheBoundIsADecodeError) {
  // Fills the pad so that the whole body has exactly the given size, which lets the rows sit on
  // the bound and one byte past it.
  const auto padded = [](std::string_view head, std::size_t size) {
    const std::string tail = "\"}";
    return std::string(head) + std::string(size - head.size() - tail.size(), 'p') + tail;
  };
  const std::string head = R"({"meta":{"count":7},"pad":")";
  struct Row {
    const char* name;
    std::size_t size;
    Delivery delivery;
    bool read;
  };
  // The bound itself is still allowed. The chunked row declares no length, so only counting the
  // bytes as they arrive can stop it, 1,048,576 bytes past the bound.
  const Row rows[] = {
      {"at the bound", max_reply_body_bytes, Delivery::Whole, true},
      {"one byte past it", max_reply_body_bytes + 1, Delivery::Whole, false},
      {"past it without a declared length", max_reply_body_bytes + (1 << 20), Delivery::Chunked,
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string body = padded(head, row.size);
    service_->route("GET", "/big",
                    Reply{.body = body, .delivery = row.delivery, .chunk_size = 64 << 10});
    auto page = request_page("/big");
    if (row.read) {
      ASSERT_TRUE(page) << debug_string(page.error());
      EXPECT_EQ(page->meta.count, 7u);
      continue;
    }
    ASSERT_FALSE(page);
    const auto* decode = std::get_if<api_error::Decode>(&page.error());
    ASSERT_TRUE(decode) << debug_string(page.error()).substr(0, 200);
    EXPECT_NE(decode->source.find(std::to_string(max_reply_body_bytes) + " bytes"),
              std::string::npos)
        << decode->source;
    // The start of the body is still kept for the error although the rest is refused, cut to
    // decode_body_limit.
    EXPECT_EQ(decode->body, body.substr(0, decode_body_limit));
    // The same reply fails without any JSON decoding as well, so the bound belongs to the transfer
    // and not to request_json.
    auto raw = send(Method::Get, "/big");
    ASSERT_FALSE(raw);
    EXPECT_TRUE(std::holds_alternative<api_error::Decode>(raw.error()))
        << debug_string(raw.error()).substr(0, 200);
  }
  // Its message is not read.
  service_->route("GET", "/down",
                  Reply{.status = 500,
                        .body = padded(R"({"message":"down","pad":")", max_reply_body_bytes + 1)});
  auto down = request_page("/down");
  ASSERT_FALSE(down);
  // A short reply with this status would carry "down" as its message. Past the bound the status
  // still decides the kind of error, so it is Http and not Decode.
  EXPECT_EQ(down.error(), ApiError(api_error::Http{.status = 500, .message = std::nullopt}));
}

}  // namespace
}  // namespace lumora
