/*
 * Exercises the HTTP client against real loopback sockets: requests on the wire, bodies whole and
 * streamed, redirects, errors, turns within a lane, cancellation and stalls. Most tests set a
 * route on a FakeService, start transfers on the network runtime and compare both what the client
 * reports and what the service saw. Gates keep replies back, so a test can first wait until the
 * requests have arrived and then act while they are known to be in flight. Waits are bounded, so a
 * transfer that hangs becomes a failed test. Transfers run concurrently with the test, which is
 * why the sinks and gates are shared with them.
 */
#include "lumora/api/net/http.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fake_service/fake_service.hpp"
#include "test_support/run_task.hpp"

namespace lumora::net {
namespace {

using namespace std::chrono_literals;
using fake_service::Delivery;
using fake_service::FakeService;
using fake_service::Reply;

// Put into query strings so that a test can search an error message for it: URLs carry tokens, and
// messages must not repeat them.
constexpr const char* secret = "s3cr3t-t0ken";

// GoogleTest builds a new fixture for each test, so routes and recorded requests do not carry
// over. Members are destroyed in reverse order, the client before the service it talks to.
class HttpTransfer : public ::testing::Test {
 protected:
  void SetUp() override {
    service_ = FakeService::start();
    // A fatal failure in SetUp keeps the test body from running, so the tests can use service_ and
    // client_ without checks.
    ASSERT_TRUE(service_);
    auto built = HttpClient::build("test-agent/1.0");
    ASSERT_TRUE(built);
    client_ = *built;
  }

  std::string url(std::string_view target) const {
    return service_->base_url() + std::string(target);
  }

  // run_task wraps the transfer's own result in an outer one that may be empty. This flattens the
  // two, turning a missing outcome into a Transport error with a text of its own, so tests handle
  // a single result.
  Result<Response, TransferError> fetch(Request request) {
    auto outcome = lumora::testing::run_task(client_.fetch(std::move(request)));
    if (!outcome) return fail(TransferError{TransferErrorKind::Transport, "test: no outcome"});
    return std::move(*outcome);
  }
  Result<Response, TransferError> get(std::string_view target) {
    return fetch(Request{.method = Method::Get, .url = url(target)});
  }

  std::unique_ptr<FakeService> service_;
  HttpClient client_;
};

// Compares names with exact case and keeps the order of arrival, so it shows repeated headers that
// a look-up of one value would hide.
std::vector<std::string> values_named(const Headers& headers, std::string_view name) {
  std::vector<std::string> values;
  for (const Header& h : headers) {
    if (h.name == name) values.push_back(h.value);
  }
  return values;
}

TEST_F(HttpTransfer, MethodsWithoutBodyAddNoContentTypeOrExpect) {
  struct Row {
    Method method;
    const char* wire;
  };
  const Row rows[] = {{Method::Get, "GET"},   {Method::Post, "POST"},
                      {Method::Put, "PUT"},   {Method::Delete, "DELETE"},
                      {Method::Head, "HEAD"}, {Method::Other, "OPTIONS"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.wire);
    // Requests of the earlier rows are dropped, so the count of 1 below belongs to this row alone.
    service_->clear_requests();
    service_->route(row.wire, "/echo", Reply{.body = "{}"});
    // Method::Other takes its verb from other_method; the named methods leave that empty.
    auto response = fetch(Request{.method = row.method,
                                  .other_method = row.method == Method::Other ? row.wire : "",
                                  .url = url("/echo?a=1"),
                                  .headers = {{"Accept", "application/json"}}});
    ASSERT_TRUE(response) << response.error().message;
    EXPECT_EQ(response->head.status, 200);
    auto requests = service_->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, row.wire);
    EXPECT_EQ(requests[0].target, "/echo?a=1");
    EXPECT_EQ(requests[0].body, "");
    EXPECT_EQ(requests[0].header("User-Agent"), "test-agent/1.0");
    EXPECT_EQ(requests[0].header("Accept"), "application/json");
    // libcurl by itself gives a POST a form Content-Type and may add Expect, so their absence
    // shows that the client suppresses them.
    EXPECT_EQ(requests[0].header("Content-Type"), std::nullopt);
    EXPECT_EQ(requests[0].header("Expect"), std::nullopt);
  }
}

TEST_F(HttpTransfer, BodyArrivesWholeHoweverItIsDelivered) {
  const std::string body(1000, 'x');
  struct Row {
    const char* name;
    Delivery delivery;
  };
  const Row rows[] = {{"content length", Delivery::Whole}, {"chunked", Delivery::Chunked}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Chunks of 7 do not divide 1000 evenly: 142 full ones carry 994 bytes and the last carries 6,
    // so a short final piece is covered too.
    service_->route("GET", "/body", Reply{.body = body, .delivery = row.delivery, .chunk_size = 7});
    auto response = get("/body");
    ASSERT_TRUE(response) << response.error().message;
    EXPECT_EQ(response->body, body);
  }
}

// A body that ends early has to fail instead of being returned short. Both ways of noticing it are
// covered: fewer bytes than the announced length, and a chunked body without its closing chunk.
TEST_F(HttpTransfer, BodyCutShortIsAnErrorWithoutTheUrl) {
  struct Row {
    const char* name;
    Delivery delivery;
  };
  const Row rows[] = {{"content length not reached", Delivery::CutOff},
                      {"no final chunk", Delivery::ChunkedCutOff}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    service_->route("GET", "/cut", Reply{.body = std::string(4000, 'y'), .delivery = row.delivery});
    auto response = get(std::string("/cut?integration_token=") + secret);
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().kind, TransferErrorKind::Transport);
    // Neither the token nor the path may appear, so the message can be shown or logged without the
    // URL.
    EXPECT_EQ(response.error().message.find(secret), std::string::npos);
    EXPECT_EQ(response.error().message.find("/cut"), std::string::npos);
  }
}

TEST_F(HttpTransfer, RepeatedHeadersStayInOrderAndOnlyTheFinalResponseCounts) {
  service_->route("GET", "/final",
                  Reply{.headers = {{"X-Step", "one"},
                                    {"X-Other", "between"},
                                    {"X-Step", "two"},
                                    {"X-Step", "three"}},
                        .body = "done"});
  service_->route("GET", "/start",
                  Reply{.status = 302,
                        .headers = {{"Location", "/final"}, {"X-Redirect", "yes"}},
                        .content_type = "text/plain",
                        .body = "moved"});
  auto response = get("/start");
  ASSERT_TRUE(response) << response.error().message;
  EXPECT_EQ(response->head.status, 200);
  EXPECT_EQ(response->body, "done");
  // X-Other stands between the repeated headers in the reply, yet the three values of X-Step keep
  // their order and none replaces another.
  EXPECT_EQ(values_named(response->head.headers, "X-Step"),
            (std::vector<std::string>{"one", "two", "three"}));
  // X-Redirect came with the 302 and must not leak into the final head. The lower-case names here
  // and below also show that the look-up ignores case.
  EXPECT_EQ(response->head.header("x-redirect"), std::nullopt);
  EXPECT_EQ(response->head.header("x-other"), "between");
}

TEST_F(HttpTransfer, OnlyHttpAndHttpsAreFetchedAlsoAcrossRedirects) {
  service_->route("GET", "/to-file",
                  Reply{.status = 301, .headers = {{"Location", "file:///etc/hostname"}}});
  struct Row {
    const char* name;
    std::string url;
    TransferErrorKind kind;
  };
  const Row rows[] = {
      {"file", "file:///etc/hostname", TransferErrorKind::UnsupportedScheme},
      {"ftp", "ftp://127.0.0.1/x", TransferErrorKind::UnsupportedScheme},
      {"redirect to file", url("/to-file"), TransferErrorKind::UnsupportedScheme},
      {"not a URL", "no url here", TransferErrorKind::InvalidUrl},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto response = fetch(Request{.method = Method::Get, .url = row.url});
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().kind, row.kind);
    // "hostname" comes from the file URLs above, including the redirect's target, which must not
    // be repeated in the message either.
    EXPECT_EQ(response.error().message.find("hostname"), std::string::npos);
  }
}

// Answers the first connection on 127.0.0.1 with `reply` as it stands, then closes it.
class RawReply {
 public:
  explicit RawReply(std::string reply) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The zeroed address leaves the port at 0, which lets the system choose a free one;
    // getsockname then tells which.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    const auto* any = reinterpret_cast<sockaddr*>(&address);
    if (::bind(listener_, any, size) != 0 || ::listen(listener_, 1) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      ADD_FAILURE() << "no loopback socket";
      return;
    }
    port_ = ntohs(address.sin_port);
    // The socket already listens at this point, so a client may connect before the thread gets to
    // accept. The thread uses this object, which must therefore not move or go away before the
    // join.
    thread_ = std::thread([this, reply = std::move(reply)] { serve(reply); });
  }
  // Joins before closing, because the thread still uses the listener. If nobody connects, this
  // waits for up to the ten seconds of the poll in serve.
  ~RawReply() {
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/x"; }

 private:
  void serve(const std::string& reply) {
    pollfd waiting{.fd = listener_, .events = POLLIN, .revents = 0};
    // A timeout gives 0 and an error -1; in both cases there is no connection to answer.
    if (::poll(&waiting, 1, 10'000) != 1) return;
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) return;
    // The request's head, within a bounded wait, then the reply whatever it asked.
    std::string request;
    pollfd reading{.fd = connection, .events = POLLIN, .revents = 0};
    char piece[4096];
    // Reads on until the blank line that ends a request head, five seconds without data, or the
    // end of the stream. Closing a socket with unread input can reset the connection and take the
    // reply with it, so the head is read first.
    while (request.find("\r\n\r\n") == std::string::npos && ::poll(&reading, 1, 5'000) == 1) {
      const ssize_t got = ::read(connection, piece, sizeof piece);
      if (got <= 0) break;
      request.append(piece, static_cast<std::size_t>(got));
    }
    (void)!::write(connection, reply.data(), reply.size());
    ::close(connection);
  }

  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

// Without a status line a reply is not HTTP, whatever its scheme: curl's own text says so, and
// the scheme check's text stays with redirects, the other road to the same code.
TEST_F(HttpTransfer, AReplyWithoutAStatusLineIsATransportErrorInCurlsWords) {
  const std::string reply = "no status line here\r\n\r\nbody";
  // A RawReply answers one connection only, so the direct row and the redirected row need one
  // each.
  RawReply direct(reply);
  RawReply redirected(reply);
  service_->route("GET", "/to-raw",
                  Reply{.status = 302, .headers = {{"Location", redirected.url()}}});
  struct Row {
    const char* name;
    std::string url;
  };
  const Row rows[] = {{"asked for", direct.url()}, {"after a redirect", url("/to-raw")}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto response = fetch(Request{.method = Method::Get, .url = row.url});
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().kind, TransferErrorKind::Transport);
    EXPECT_EQ(response.error().message, "Unsupported protocol");
  }
}

// The method goes into the request line as it is, so a space or line break in it would change the
// request: the last text would carry a header and the start of a second request. The empty method
// is refused as well.
TEST_F(HttpTransfer, AMethodThatIsNotATokenIsRefusedBeforeAnythingIsSent) {
  for (const char* method : {"", "GET /x", "GET /x HTTP/1.1\r\nX-Injected: 1\r\n\r\nGET"}) {
    SCOPED_TRACE(method);
    auto response =
        fetch(Request{.method = Method::Other, .other_method = method, .url = url("/")});
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().kind, TransferErrorKind::Transport);
  }
  // Checked after all the methods, so none of them reached the service, not even in part.
  EXPECT_TRUE(service_->requests().empty());
}

TEST(HttpToken, LettersDigitsAndTheTokenMarksOnly) {
  // A token is not limited to letters: the last text here holds the punctuation marks HTTP allows.
  // Case does not matter, and the empty text below is not a token.
  for (const char* token : {"GET", "get", "M-SEARCH", "X!#$%&'*+-.^_`|~9"}) {
    EXPECT_TRUE(is_token(token)) << token;
  }
  for (const char* text : {"", "A B", "A\tB", "A:B", "A\r\n", "(A)", "A\"", "\xC3\xA9"}) {
    EXPECT_FALSE(is_token(text)) << text;
  }
}

TEST_F(HttpTransfer, RefusedConnectionIsATransportErrorWithoutTheQuery) {
  // The URL is copied first, since the next line destroys the service.
  const std::string closed = service_->base_url();
  service_.reset();  // nothing listens on that port any more
  auto response = fetch(Request{.url = closed + "/x?integration_token=" + secret});
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().kind, TransferErrorKind::Transport);
  EXPECT_EQ(response.error().message.find(secret), std::string::npos);
  EXPECT_EQ(response.error().message.find("127.0.0.1"), std::string::npos);
}

// Records what the engine hands over, in order.
class RecordingSink final : public BodySink {
 public:
  explicit RecordingSink(std::optional<std::uint16_t> refuse_status = std::nullopt)
      : refuse_status_(refuse_status) {}
  Result<void> on_head(const ResponseHead& head) override {
    events.push_back("head " + std::to_string(head.status));
    // An empty optional equals no status, so a sink built without one accepts every head.
    if (refuse_status_ == head.status) return fail(Error{"unwanted status"});
    return {};
  }
  Result<void> on_data(std::string_view bytes) override {
    // Data calls in a row count as one event, because how the body is cut into pieces is not
    // fixed. The 5000 bytes of the streamed row thus give "head 200", "data" however they arrive.
    if (events.empty() || events.back() != "data") events.push_back("data");
    body.append(bytes);
    return {};
  }
  std::vector<std::string> events;
  std::string body;

 private:
  std::optional<std::uint16_t> refuse_status_;
};

TEST_F(HttpTransfer, StreamedBodyComesAfterTheHeadAndTheSinkCanStopIt) {
  service_->route(
      "GET", "/stream",
      Reply{.body = std::string(5000, 'z'), .delivery = Delivery::Chunked, .chunk_size = 100});
  service_->route("GET", "/missing", Reply{.status = 404, .body = "{\"message\":\"gone\"}"});
  service_->route("GET", "/empty", Reply{.status = 204, .content_type = ""});
  struct Row {
    const char* name;
    const char* target;
    std::optional<std::uint16_t> refuse;
    std::vector<std::string> events;
    bool ok;
  };
  // A refused head must end the transfer before its body reaches the sink, so the 404 row has no
  // "data". A 204 has no body, and there the head alone is a success.
  const Row rows[] = {
      {"streamed", "/stream", std::nullopt, {"head 200", "data"}, true},
      {"refused head", "/missing", 404, {"head 404"}, false},
      {"no body", "/empty", std::nullopt, {"head 204"}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto sink = std::make_shared<RecordingSink>(row.refuse);
    auto head = lumora::testing::run_task(client_.fetch_to(Request{.url = url(row.target)}, sink));
    ASSERT_TRUE(head);
    EXPECT_EQ(head->has_value(), row.ok);
    if (!row.ok) {
      // The sink's own text comes back with the kind Stopped, which tells a refusal by the sink
      // from a failure of the network.
      EXPECT_EQ(head->error(), (TransferError{TransferErrorKind::Stopped, "unwanted status"}));
    }
    EXPECT_EQ(sink->events, row.events);
  }
}

TEST_F(HttpTransfer, HeldReplyDoesNotHoldUpOtherTransfers) {
  auto gate = std::make_shared<fake_service::Gate>();
  service_->route("GET", "/held", Reply{.body = "late", .hold = gate});
  service_->route("GET", "/quick", Reply{.body = "soon"});
  // Spawned instead of run to its end, so this thread stays free for the second request.
  auto held = network_runtime().spawn(client_.fetch(Request{.url = url("/held")}));
  // Without this wait the quick request could go first, and the test would show nothing about a
  // held one.
  ASSERT_TRUE(service_->wait_for_requests(1, 10s));
  auto quick = get("/quick");
  ASSERT_TRUE(quick);
  EXPECT_EQ(quick->body, "soon");
  // A wait of one millisecond that yields nothing shows the first transfer still running when the
  // second has finished.
  EXPECT_FALSE(held.wait_for(1ms).has_value());
  gate->open();
  auto late = held.wait_for(lumora::testing::task_bound);
  ASSERT_TRUE(late && late->has_value() && late->value().has_value());
  EXPECT_EQ(late->value()->body, "late");
}

// Takes the whole body, holding its transfer back at every `step` bytes: the first time until
// the test lets it go, later times asking at once to go on.
class HoldingSink final : public BodySink {
 public:
  explicit HoldingSink(std::size_t step) : step_(step), next_hold_(step) {}
  Result<void> on_head(const ResponseHead&) override { return {}; }
  Result<void> on_data(std::string_view bytes) override {
    const std::lock_guard lock(mutex_);
    body_.append(bytes);
    return {};
  }
  // Returning true pauses the transfer until resume is called; false lets it go on. The later
  // holds call resume before they return, which the engine must also cope with: the go-ahead then
  // comes before the pause.
  bool hold_back(const Resume& resume) override {
    std::unique_lock lock(mutex_);
    if (body_.size() < next_hold_) return false;
    // Counts from the bytes actually received, not from multiples of the step: with a step of
    // 65536 and 70000 bytes so far, the next hold is at 135536.
    next_hold_ = body_.size() + step_;
    ++holds_;
    if (holds_ > 1) {
      // Released before resume, so that whatever it sets off may take this mutex, which does not
      // allow a second lock by the same thread.
      lock.unlock();
      resume();
      return true;
    }
    // Stored under the lock that also guards holds_, so a test that sees the hold also finds the
    // resume to call.
    first_resume_ = resume;
    lock.unlock();
    held_.notify_all();
    return true;
  }

  // The condition looks at holds_, so a hold that came before this call is not missed. False means
  // that none came within the bound.
  bool wait_until_held() {
    std::unique_lock lock(mutex_);
    return held_.wait_for(lock, lumora::testing::task_bound, [&] { return holds_ > 0; });
  }
  // Call it after wait_until_held has returned true; before that there is no resume stored. The
  // copy lets the call happen outside the lock.
  void let_go() {
    Resume resume;
    {
      const std::lock_guard lock(mutex_);
      resume = first_resume_;
    }
    resume();
  }
  std::string body() const {
    const std::lock_guard lock(mutex_);
    return body_;
  }
  int holds() const {
    const std::lock_guard lock(mutex_);
    return holds_;
  }

 private:
  const std::size_t step_;
  mutable std::mutex mutex_;
  std::condition_variable held_;
  std::string body_;
  std::size_t next_hold_;
  int holds_ = 0;
  Resume first_resume_;
};

TEST_F(HttpTransfer, AHeldBackTransferHoldsUpNoOtherAndGoesOnWithEveryByte) {
  // 2 MiB, many times the sink's step. The byte pattern skips a value now and then, 42 being
  // followed by 44 at index 43, so it repeats after 32768 bytes instead of 256 and a lost or
  // repeated piece shifts it visibly.
  std::string large(2 << 20, '\0');
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = char((i * 131) >> 7);
  service_->route("GET", "/large", Reply{.content_type = "image/jpeg", .body = large});
  service_->route("GET", "/quick", Reply{.body = "soon"});
  auto sink = std::make_shared<HoldingSink>(64 * 1024);
  Request request{.url = url("/large")};
  auto held = network_runtime().spawn(client_.fetch_to(std::move(request), sink));
  ASSERT_TRUE(sink->wait_until_held());

  auto quick = get("/quick");
  ASSERT_TRUE(quick) << quick.error().message;
  EXPECT_EQ(quick->body, "soon");

  sink->let_go();
  auto ended = held.wait_for(lumora::testing::task_bound);
  ASSERT_TRUE(ended && ended->has_value());
  ASSERT_TRUE(ended->value().has_value()) << ended->value().error().message;
  // More than one hold shows that the transfer was paused again after the first, so the immediate
  // resume was exercised as well.
  EXPECT_GT(sink->holds(), 1);
  // Compared inside EXPECT_TRUE, because EXPECT_EQ would print megabytes on a failure.
  EXPECT_TRUE(sink->body() == large) << "lost, repeated or reordered bytes";
}

// Every reply is held until all requests of the burst have reached the service, which they
// never would if some queued for another's connection; of the connections they opened, at
// most the cap stays open afterwards.
TEST(HttpEngine, AServiceBurstToOneHostStartsAtOnceAndLeavesABoundedNumberOfIdleConnections) {
  constexpr int burst = 200;
  // 216 threads for 200 held replies, so that the service's own pool is not what keeps requests
  // from arriving.
  auto service = FakeService::start(
      {.threads = burst + 16, .requests_per_connection = 1000, .keep_alive_timeout = 3s});
  ASSERT_TRUE(service);
  auto gate = std::make_shared<fake_service::Gate>();
  service->route("GET", "/small", Reply{.body = "{}", .hold = gate});
  // The Service lane is the one without turns here: the lanes for images and downloads would queue
  // most of such a burst.
  auto client = HttpClient::build("test-agent/1.0", Lane::Service);
  ASSERT_TRUE(client);
  std::vector<JoinHandle<Result<Response, TransferError>>> handles;
  for (int i = 0; i < burst; ++i) {
    Request request{.url = service->base_url() + "/small"};
    handles.push_back(network_runtime().spawn(client->fetch(std::move(request))));
  }
  // The gate opens only after this wait, so a client that reused one transfer's connection for the
  // next could not get all 200 through.
  EXPECT_TRUE(service->wait_for_requests(burst, lumora::testing::task_bound))
      << service->requests().size() << " of " << burst << " arrived";
  gate->open();
  for (auto& handle : handles) {
    auto outcome = handle.wait_for(lumora::testing::task_bound);
    ASSERT_TRUE(outcome && outcome->has_value());
    ASSERT_TRUE(outcome->value().has_value()) << outcome->value().error().message;
    EXPECT_EQ(outcome->value()->head.status, 200);
  }
  // Exactly 200 requests also means that none was sent a second time.
  EXPECT_EQ(service->requests().size(), std::size_t{burst});
  // A connection beyond the cap is closed as its transfer ends, before the transfer reports.
  EXPECT_LE(service->client_connections_open(), std::size_t{max_idle_connections});
}

using Fetched = JoinHandle<Result<Response, TransferError>>;

// Starts the transfer and returns at once; the handle tells later how it ended. A caller that
// passes no cancellation gets a transfer that nothing cancels.
Fetched spawn_fetch(const HttpClient& client, std::string url,
                    const Cancellation& cancellation = {}) {
  Request request{.url = std::move(url)};
  return network_runtime().spawn(client.fetch(std::move(request), cancellation));
}

// The body of a transfer that ended within the bound, or the reason it has none.
std::string body_of(Fetched& handle) {
  auto outcome = handle.wait_for(lumora::testing::task_bound);
  // The outcome has three layers: nothing within the bound, a task that ended without a result,
  // and the transfer's own result. Each failure becomes a text, so a comparison with the expected
  // body shows which one it was.
  if (!outcome) return "(still running)";
  if (!outcome->has_value()) return "(ended abnormally)";
  if (!outcome->value()) return "(failed: " + outcome->value().error().message + ")";
  return outcome->value()->body;
}

// Gives nullopt for a success as well as for a transfer that is still running, so comparing with
// an expected kind fails in both cases.
std::optional<TransferErrorKind> error_kind_of(Fetched& handle) {
  auto outcome = handle.wait_for(lumora::testing::task_bound);
  if (!outcome || !outcome->has_value() || outcome->value()) return std::nullopt;
  return outcome->value().error().kind;
}

// Counts by path, so quick requests to the same host do not disturb the count of held ones.
std::size_t held_requests(const FakeService& service) {
  std::size_t held = 0;
  for (const auto& request : service.requests()) held += request.path == "/held" ? 1 : 0;
  return held;
}

// A burst of images or of downloads to three hosts, every reply held: the first wave is the
// lane's cap, no host above its own, and the rest take their turns once the replies go. Meanwhile
// a service call and a transfer of the other lane to the busiest host go at once.
TEST(HttpEngine, ImagesAndDownloadsTakeTurnsPerHostAndInAllWhileOthersGoAtOnce) {
  // 40 for each of three hosts makes 120 transfers, far more than can start together.
  constexpr std::size_t per_host = 40;
  for (const auto& [lane, other] :
       {std::pair(Lane::Images, Lane::Downloads), std::pair(Lane::Downloads, Lane::Images)}) {
    SCOPED_TRACE(lane == Lane::Images ? "images" : "downloads");
    std::vector<std::unique_ptr<FakeService>> hosts;
    auto gate = std::make_shared<fake_service::Gate>();
    for (int i = 0; i < 3; ++i) {
      hosts.push_back(FakeService::start({.threads = 32}));
      ASSERT_TRUE(hosts.back());
      hosts.back()->route("GET", "/held", Reply{.body = "late", .hold = gate});
      hosts.back()->route("GET", "/quick", Reply{.body = "soon"});
    }
    auto capped = HttpClient::build("test-agent/1.0", lane);
    auto service = HttpClient::build("test-agent/1.0", Lane::Service);
    auto other_lane = HttpClient::build("test-agent/1.0", other);
    ASSERT_TRUE(capped && service && other_lane);

    std::vector<Fetched> burst;
    // Goes round the hosts for each step, so the queue mixes them and no host's transfers all
    // stand in front.
    for (std::size_t i = 0; i < per_host; ++i) {
      for (const auto& host : hosts)
        burst.push_back(spawn_fetch(*capped, host->base_url() + "/held"));
    }
    auto total_held = [&] {
      std::size_t total = 0;
      for (const auto& host : hosts) total += held_requests(*host);
      return total;
    };
    // Polls for up to about ten seconds, 2000 times 5 ms, and stops as soon as the first wave is
    // complete.
    for (int i = 0; i < 2000 && total_held() < max_transfers_per_lane; ++i) {
      std::this_thread::sleep_for(5ms);
    }
    // Started once the capped lane is full, and sent to a host that is already busy, so waiting
    // behind that lane would keep them from answering.
    Fetched call = spawn_fetch(*service, hosts[0]->base_url() + "/quick");
    Fetched other_transfer = spawn_fetch(*other_lane, hosts[0]->base_url() + "/quick");
    EXPECT_EQ(body_of(call), "soon");
    EXPECT_EQ(body_of(other_transfer), "soon");
    // By now a transfer beyond the caps would have arrived too.
    EXPECT_EQ(total_held(), max_transfers_per_lane);
    for (const auto& host : hosts) {
      EXPECT_LE(held_requests(*host), max_transfers_per_host);
      // Clears the first wave from the record; the peak checked at the end is kept apart from it.
      host->clear_requests();
    }

    gate->open();
    for (auto& transfer : burst) EXPECT_EQ(body_of(transfer), "late");
    // The counts above are a snapshot with the gate closed. The service's peak also covers the
    // later waves, where turns change hands and a cap could be passed for a moment.
    for (const auto& host : hosts) EXPECT_LE(host->most_in_progress(), max_transfers_per_host);
  }
}

// A cancelled transfer ends at once as Cancelled: one waiting for its turn is never sent, one
// running closes its connection and gives its turn to the next.
TEST(HttpEngine, ACancelledTransferGivesUpItsTurnAndItsConnection) {
  auto host = FakeService::start({.threads = 32, .hold_limit = 120s});
  ASSERT_TRUE(host);
  auto gate = std::make_shared<fake_service::Gate>();
  host->route("GET", "/held", Reply{.body = "late", .hold = gate});
  auto client = HttpClient::build("test-agent/1.0", Lane::Images);
  ASSERT_TRUE(client);
  const std::string url = host->base_url() + "/held";

  // Cancelled before the transfer even starts, so it has to fail without sending anything.
  Cancellation given;
  given.cancel();
  Fetched never_sent = spawn_fetch(*client, url, given);
  EXPECT_EQ(error_kind_of(never_sent), TransferErrorKind::Cancelled);

  // One for each transfer that gets a turn and a last one for the transfer that has to wait.
  std::vector<Cancellation> cancellations(max_transfers_per_host + 1);
  std::vector<Fetched> transfers;
  for (std::size_t i = 0; i < max_transfers_per_host; ++i) {
    transfers.push_back(spawn_fetch(*client, url, cancellations[i]));
  }
  // The host's turns must all be taken first; otherwise the next transfer would run instead of
  // wait.
  ASSERT_TRUE(host->wait_for_requests(max_transfers_per_host, lumora::testing::task_bound));
  transfers.push_back(spawn_fetch(*client, url, cancellations.back()));
  cancellations.back().cancel();  // still waiting for its turn
  EXPECT_EQ(error_kind_of(transfers.back()), TransferErrorKind::Cancelled);

  Cancellation next_one;
  Fetched next = spawn_fetch(*client, url, next_one);
  // Frees one turn. The next transfer was already asked for, so its arrival at the service shows
  // that the turn was passed on.
  cancellations.front().cancel();  // running
  EXPECT_EQ(error_kind_of(transfers.front()), TransferErrorKind::Cancelled);
  ASSERT_TRUE(host->wait_for_requests(max_transfers_per_host + 1, lumora::testing::task_bound));
  // The cancelled one's connection was closed before the next one's opened.
  EXPECT_EQ(host->client_connections_open(), max_transfers_per_host);
  // The running ones plus the one that took over: neither the transfer cancelled beforehand nor
  // the one cancelled while waiting ever reached the host.
  EXPECT_EQ(host->requests().size(), max_transfers_per_host + 1) << "the waiting one was sent";

  // Leaves out the first and the last, which were cancelled and checked above.
  for (std::size_t i = 1; i + 1 < transfers.size(); ++i) cancellations[i].cancel();
  next_one.cancel();
  for (std::size_t i = 1; i + 1 < transfers.size(); ++i) {
    EXPECT_EQ(error_kind_of(transfers[i]), TransferErrorKind::Cancelled);
  }
  EXPECT_EQ(error_kind_of(next), TransferErrorKind::Cancelled);
  EXPECT_EQ(host->client_connections_open(), 0u);
  cancellations.front().cancel();  // again, after its end: nothing happens
}

// A host that takes the connection and then never answers, or stops half-way through the body,
// holds the turns of its transfers; the stall bound ends them. A transfer that goes on slowly, or
// that its own sink holds back, is no stall. Each row fills the host's turns of the images lane
// with such transfers under a short bound, and one more transfer to the host waits behind them.
TEST(HttpEngine, ATransferThatHearsNothingForItsStallBoundFailsAndGivesUpItsTurn) {
  // Static, so the lambdas below can use it without capturing it.
  static constexpr auto bound = 300ms;
  std::string large(256 * 1024, '\0');
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = char((i * 131) >> 7);
  using MakeReply = std::function<Reply(std::shared_ptr<fake_service::Gate> never)>;
  struct Row {
    const char* name;
    MakeReply reply;
    std::size_t sink_holds_at;  // the sink holds its transfer back here once, for twice the bound
    bool stalls;
  };
  // One byte more than the largest body, a size no body here reaches, so a sink with this step
  // never holds back.
  const std::size_t never_held = large.size() + 1;
  const Row rows[] = {
      {"no head ever comes", [](auto never) { return Reply{.body = "late", .hold = never}; },
       never_held, true},
      {"the head and half the body, then nothing",
       [&](auto never) {
         return Reply{.content_type = "image/jpeg", .body = large, .hold_body = never};
       },
       never_held, true},
      {"a byte every third of the bound, for three bounds",
       [](auto) {
         // Nine bytes at 100 ms apart take about 900 ms, three times the bound, but no gap exceeds
         // a third of it. The bound thus measures silence, not the length of the transfer.
         return Reply{.body = "123456789",
                      .delivery = Delivery::Chunked,
                      .chunk_size = 1,
                      .chunk_interval = bound / 3};
       },
       never_held, false},
      {"held back by its own sink for twice the bound",
       [&](auto) { return Reply{.content_type = "image/jpeg", .body = large}; }, 64 * 1024, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto host = FakeService::start({.threads = 32, .hold_limit = 120s});
    ASSERT_TRUE(host);
    // The test keeps no pointer to this gate, so nothing opens it and the held replies stay held
    // for the whole row.
    const Reply reply = row.reply(std::make_shared<fake_service::Gate>());
    host->route("GET", "/slow", reply);
    host->route("GET", "/quick", Reply{.body = "soon"});
    auto client = HttpClient::build("test-agent/1.0", Lane::Images, bound);
    ASSERT_TRUE(client);

    std::vector<std::shared_ptr<HoldingSink>> sinks;
    std::vector<JoinHandle<Result<ResponseHead, TransferError>>> slow;
    for (std::size_t i = 0; i < max_transfers_per_host; ++i) {
      sinks.push_back(std::make_shared<HoldingSink>(row.sink_holds_at));
      // The token is in the URL so that the message of a stalled transfer can be searched for it
      // as well.
      Request request{.url = host->base_url() + "/slow?token=" + secret};
      slow.push_back(network_runtime().spawn(client->fetch_to(std::move(request), sinks.back())));
    }
    // All the host's turns are taken before the next transfer starts, so that one has to wait for
    // a turn to come free.
    ASSERT_TRUE(host->wait_for_requests(max_transfers_per_host, lumora::testing::task_bound));
    Fetched next = spawn_fetch(*client, host->base_url() + "/quick");
    if (row.sink_holds_at != never_held) {
      // Waits for all the sinks before the sleep, so that each transfer is held for at least 600
      // ms, twice the bound, before it may go on.
      for (const auto& sink : sinks) ASSERT_TRUE(sink->wait_until_held());
      std::this_thread::sleep_for(2 * bound);
      for (const auto& sink : sinks) sink->let_go();
    }

    EXPECT_EQ(body_of(next), "soon") << "the next transfer never got its turn";
    for (std::size_t i = 0; i < slow.size(); ++i) {
      auto outcome = slow[i].wait_for(lumora::testing::task_bound);
      ASSERT_TRUE(outcome && outcome->has_value()) << "still running";
      const Result<ResponseHead, TransferError>& head = outcome->value();
      if (row.stalls) {
        ASSERT_FALSE(head.has_value());
        EXPECT_EQ(head.error().kind, TransferErrorKind::Transport);
        // A stall shares the kind Transport with other network failures; this flag is what tells
        // them apart.
        EXPECT_TRUE(head.error().stalled);
        EXPECT_EQ(head.error().message.find(secret), std::string::npos);
      } else {
        ASSERT_TRUE(head.has_value()) << head.error().message;
        // A transfer that was slow or held must be complete as well as successful, so its bytes
        // are compared with the reply.
        EXPECT_TRUE(sinks[i]->body() == reply.body) << "lost, repeated or reordered bytes";
      }
    }
    // The stalled ones' connections were closed, though the host still holds their replies.
    EXPECT_EQ(host->client_connections_open(), 0u);
  }
}

// Hung previews hold every ordinary turn of the images lane, on two hosts, under a stall bound
// longer than the test: an urgent transfer to one of those hosts goes at once. Urgent ones take
// turns of their own, as many as the lane allows them, and one beyond waits for the first to end.
TEST(HttpEngine, AnUrgentTransferGoesAtOnceWhileHungOnesHoldEveryOrdinaryTurn) {
  std::vector<std::unique_ptr<FakeService>> hosts;
  auto gate = std::make_shared<fake_service::Gate>();
  for (int i = 0; i < 2; ++i) {
    hosts.push_back(FakeService::start({.threads = 32, .hold_limit = 120s}));
    ASSERT_TRUE(hosts.back());
    hosts.back()->route("GET", "/held", Reply{.body = "late", .hold = gate});
    hosts.back()->route("GET", "/quick", Reply{.body = "soon"});
  }
  // With 600 s no stall ends a hung transfer during the test, so a turn can come free only by a
  // cancellation.
  auto client = HttpClient::build("test-agent/1.0", Lane::Images, 600s);
  auto service = HttpClient::build("test-agent/1.0", Lane::Service);
  ASSERT_TRUE(client && service);
  auto spawn_urgent = [&](const std::string& url, const Cancellation& cancellation) {
    Request request{.url = url, .urgent = true};
    return network_runtime().spawn(client->fetch(std::move(request), cancellation));
  };
  const Cancellation never;

  // One for each hung transfer and a last one for the ordinary transfer that waits behind them.
  std::vector<Cancellation> let_go(max_transfers_per_lane + 1);
  std::vector<Fetched> hung;
  for (std::size_t i = 0; i < max_transfers_per_lane; ++i) {
    // Alternates between the two hosts, so each gets half of the lane's cap. The wait below needs
    // that half to reach the cap for a host; if the constants change, the lane's cap must stay at
    // least twice the host's.
    hung.push_back(spawn_fetch(*client, hosts[i % 2]->base_url() + "/held", let_go[i]));
  }
  for (const auto& host : hosts) {
    ASSERT_TRUE(host->wait_for_requests(max_transfers_per_host, lumora::testing::task_bound));
  }
  Fetched ordinary = spawn_fetch(*client, hosts[0]->base_url() + "/quick", let_go.back());
  // Goes to the same host and lane as the ordinary one started just before, so overtaking it is
  // due to the urgent mark alone.
  Fetched urgent = spawn_urgent(hosts[0]->base_url() + "/quick", never);
  EXPECT_EQ(body_of(urgent), "soon");

  std::vector<Cancellation> urgent_let_go(max_urgent_transfers_per_lane);
  std::vector<Fetched> urgent_hung;
  for (const Cancellation& cancellation : urgent_let_go) {
    urgent_hung.push_back(spawn_urgent(hosts[1]->base_url() + "/held", cancellation));
  }
  // The host now holds its ordinary cap and the urgent ones on top, so urgent transfers do not
  // count against the cap for a host.
  ASSERT_TRUE(hosts[1]->wait_for_requests(max_transfers_per_host + max_urgent_transfers_per_lane,
                                          lumora::testing::task_bound));
  // Empties the record while the held requests stay open, so the count below covers just what
  // comes after.
  hosts[1]->clear_requests();
  // Started before the service call; once that call has been answered, this one would have been
  // recorded too if it had been sent.
  Fetched beyond = spawn_urgent(hosts[1]->base_url() + "/quick", never);
  Fetched call = spawn_fetch(*service, hosts[1]->base_url() + "/quick");
  EXPECT_EQ(body_of(call), "soon");
  // By now an urgent transfer beyond the urgent turns would have arrived too.
  EXPECT_EQ(hosts[1]->requests().size(), 1u) << "an urgent transfer beyond its turns was sent";
  // Ends one urgent transfer, and its turn goes to the one waiting.
  urgent_let_go.front().cancel();
  EXPECT_EQ(body_of(beyond), "soon");

  for (const Cancellation& cancellation : let_go) cancellation.cancel();
  for (const Cancellation& cancellation : urgent_let_go) cancellation.cancel();
  // Cancelled, not answered: the ordinary transfer was still waiting while the urgent ones came
  // and went.
  EXPECT_EQ(error_kind_of(ordinary), TransferErrorKind::Cancelled) << "an ordinary one went";
  for (auto& transfer : hung) EXPECT_EQ(error_kind_of(transfer), TransferErrorKind::Cancelled);
  for (auto& transfer : urgent_hung) {
    EXPECT_EQ(error_kind_of(transfer), TransferErrorKind::Cancelled);
  }
}

// A line break in the user agent would start a header of its own, and a zero byte would cut it
// short in C strings. The last case is about the stall bound: zero is refused when the client is
// built.
TEST(HttpClientBuild, RefusesAUserAgentThatWouldEndTheHeader) {
  EXPECT_TRUE(HttpClient::build("Lumora/4.1.0 (linux)"));
  EXPECT_FALSE(HttpClient::build("Lumora\r\nX-Injected: 1"));
  // The length is given because a plain literal would end at the zero byte and pass as "a".
  EXPECT_FALSE(HttpClient::build(std::string("a\0b", 3)));
  EXPECT_FALSE(HttpClient::build("Lumora/4.1.0", Lane::Images, 0ms));
}

}  // namespace
}  // namespace lumora::net

namespace lumora::net {
namespace {

// Quitting abandons what still runs: no join, no destructor waiting on the engine or workers.
TEST(HttpTransferDeathTest, QuittingWithARequestInFlightDoesNotWaitForIt) {
  // This style starts the test program anew for the child instead of going on from a fork of a
  // process that already has threads, whose locks could stay taken forever.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // std::exit does not destroy the local variables of the block, so the service, client and handle
  // are left as they are and the request is still held while the process ends. The exit code is 0
  // only if the request had arrived, so an early exit with nothing in flight does not pass.
  EXPECT_EXIT(
      {
        auto service = FakeService::start();
        auto gate = std::make_shared<fake_service::Gate>();
        service->route("GET", "/held", Reply{.body = "never", .hold = gate});
        auto client = HttpClient::build("test-agent/1.0");
        auto in_flight =
            network_runtime().spawn(client->fetch(Request{.url = service->base_url() + "/held"}));
        const bool arrived = service->wait_for_requests(1, std::chrono::seconds(10));
        std::fprintf(stderr, "arrived=%d\n", arrived ? 1 : 0);
        std::exit(arrived ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "arrived=1");
}

}  // namespace
}  // namespace lumora::net
