/*
 * Sends real requests through the caching client to a fake service and checks the answer, the
 * requests the service saw and the files left in the cache folder. A test first sets a route and,
 * where it needs one, plants a cache file; then it sends and waits, with Sent turning the callback
 * into a future. The fixture gives every test its own service and folder, so only the disk links
 * two sends within a test. The NewHttpClient tests go through new_http_client instead, which
 * publishes one folder for the whole process and trims in the background. The first of them
 * therefore needs a process in which no folder has been published yet.
 */
#include "lumora/app/http/caching_http_client.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <atomic>
#include <ctime>
#include <functional>
#include <future>
#include <memory>

#include "fake_service/fake_service.hpp"
#include "http/http_test_support.hpp"

namespace lumora::app::http {
namespace {

using namespace std::chrono_literals;
using fake_service::Delivery;
using fake_service::FakeService;
using fake_service::Gate;
using fake_service::Reply;
using testing::listing;
using testing::read_bytes;
using testing::TempFolder;
using testing::write_bytes;

// What a send hands back, and how often its callback ran.
struct Sent {
  // Shared with the callback, so a late answer still finds the counter and the promise after a
  // wait ran out of time and this object is gone.
  std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::promise<uikit::HttpResult>> promise =
      std::make_shared<std::promise<uikit::HttpResult>>();
  // Must stay below the promise: members are initialised in the order of their declaration, and
  // this one reads the promise.
  std::future<uikit::HttpResult> future = promise->get_future();

  uikit::HttpCallback callback() {
    return [calls = calls, promise = promise](uikit::HttpResult outcome) {
      // fetch_add returns the count before the call, so only the first call sets the value. A
      // second set_value would throw; this way a repeated callback is just counted, and the test
      // can report it.
      if (calls->fetch_add(1) == 0) promise->set_value(std::move(outcome));
    };
  }
  uikit::HttpResult wait(std::chrono::seconds bound = testing::task_bound) {
    if (future.wait_for(bound) != std::future_status::ready) {
      // A missing answer becomes a test failure and an error result, so the test ends instead of
      // hanging.
      ADD_FAILURE() << "no answer in time";
      return fail(uikit::HttpFailure{.message = "test: no answer"});
    }
    // This empties the future, so an answer can be waited for only once per Sent.
    return future.get();
  }
};

// Names are compared exactly, upper and lower case included. The values keep the order of the
// headers, and an absent name gives an empty list.
std::vector<std::string> values_named(const uikit::HttpHeaders& headers, std::string_view name) {
  std::vector<std::string> values;
  for (const auto& [header, value] : headers) {
    if (header == name) values.push_back(value);
  }
  return values;
}

class CachingHttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    service_ = FakeService::start();
    // A failed assertion in SetUp keeps the test body from running, so the tests can use the
    // service and the client without checking them again.
    ASSERT_TRUE(service_);
    auto built = net::HttpClient::build("test-agent/1.0");
    ASSERT_TRUE(built);
    http_ = *built;
    folder_ = std::make_shared<const std::filesystem::path>(cache_.path());
  }

  // The path has to bring its own leading slash, as the two parts are simply joined.
  std::string url(std::string_view path) const { return service_->base_url() + std::string(path); }

  // Makes a new client on the shared transport each time. What a second send finds from the first
  // can then only come from the cache folder.
  CachingHttpClient client(CacheFolder folder) const {
    return CachingHttpClient(std::move(folder), http_, "test-agent/1.0");
  }
  uikit::HttpResult send(uikit::HttpRequest request, CacheFolder folder,
                         std::chrono::seconds bound = testing::task_bound) {
    // The client is a local that lives until the answer is in, as this function waits before it
    // returns.
    CachingHttpClient c = client(std::move(folder));
    Sent sent;
    c.send(std::move(request), sent.callback());
    auto outcome = sent.wait(bound);
    // Checked here for every request sent this way, so the single tests need not repeat it.
    EXPECT_EQ(sent.calls->load(), 1);
    return outcome;
  }
  uikit::HttpResult get(std::string_view path) {
    return send(uikit::HttpRequest{.method = "GET", .url = url(path)}, folder_);
  }
  std::filesystem::path cache_file(std::string_view path) const {
    // The name is derived from the full URL with the service's base in it, and not from the path
    // alone.
    return cache_file_path(cache_.path(), url(path));
  }

  // Members are destroyed from the bottom up, so the service outlives the transport and the
  // folder.
  std::unique_ptr<FakeService> service_;
  net::HttpClient http_;
  TempFolder cache_;
  CacheFolder folder_;
};

TEST_F(CachingHttpClientTest, AHitSendsNothingAndAnswers200WithoutHeaders) {
  // The route would answer with another status and another body, so a request that reached it
  // would show in the answer as well as in the request list.
  service_->route("GET", "/photo.jpg", Reply{.status = 500, .body = "from the network"});
  write_bytes(cache_file("/photo.jpg"), "cached bytes");
  auto response = get("/photo.jpg");
  ASSERT_TRUE(response) << response.error().message;
  // Only the body is kept on disk, so a hit has no headers to give back and its status is a plain
  // 200.
  EXPECT_EQ(*response, (uikit::HttpResponse{.status = 200, .headers = {}, .body = "cached bytes"}));
  EXPECT_TRUE(service_->requests().empty());
}

TEST_F(CachingHttpClientTest, AMissIsFetchedWrittenWholeAndThenServedFromDisk) {
  // 300 KiB in chunks of 4096 bytes make 75 chunks, so the body has to be put together from many
  // parts.
  const std::string picture(300 * 1024, 'p');
  service_->route("GET", "/photo.jpg",
                  Reply{.headers = {{"X-Served-By", "fake"}},
                        .content_type = "image/jpeg",
                        .body = picture,
                        .delivery = Delivery::Chunked,
                        .chunk_size = 4096});
  auto first = get("/photo.jpg");
  ASSERT_TRUE(first) << first.error().message;
  EXPECT_EQ(first->status, 200);
  EXPECT_EQ(first->body, picture);
  EXPECT_EQ(values_named(first->headers, "X-Served-By"), std::vector<std::string>{"fake"});
  const auto requests = service_->requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header("User-Agent"), "test-agent/1.0");
  // The reply waits for the cache write, and only the final file remains.
  const std::map<std::string, std::int64_t> written = {
      {cache_file("/photo.jpg").filename().string(), std::int64_t(picture.size())}};
  EXPECT_EQ(listing(cache_.path()), written);

  auto second = get("/photo.jpg");
  ASSERT_TRUE(second) << second.error().message;
  // The header X-Served-By of the first answer is gone, which marks this one as read from the
  // cache.
  EXPECT_EQ(*second, (uikit::HttpResponse{.status = 200, .headers = {}, .body = picture}));
  EXPECT_EQ(service_->requests().size(), 1u);
}

// An empty 200 is not stored, as the table in the next test shows, so an empty file cannot be an
// earlier answer and is not served as one.
TEST_F(CachingHttpClientTest, AnEmptyCacheFileIsAMissAndIsReplaced) {
  service_->route("GET", "/photo.jpg", Reply{.content_type = "image/jpeg", .body = "fresh"});
  write_bytes(cache_file("/photo.jpg"), "");
  auto response = get("/photo.jpg");
  ASSERT_TRUE(response) << response.error().message;
  EXPECT_EQ(response->body, "fresh");
  EXPECT_EQ(service_->requests().size(), 1u);
  EXPECT_EQ(read_bytes(cache_file("/photo.jpg")), "fresh");
}

// Runs in two halves. First, none of these exchanges may leave a file. Then, for requests that may
// not use the cache at all, a planted file must be neither read nor changed.
TEST_F(CachingHttpClientTest, OnlyBodilessGetsWithA200AndABodyUseTheCache) {
  struct Row {
    const char* name;
    const char* method;
    std::string request_body;
    int status;
    std::string reply_body;
  };
  const Row rows[] = {
      {"HEAD", "HEAD", "", 200, ""},
      {"POST", "POST", "{}", 200, "posted"},
      {"POST without a body", "POST", "", 200, "posted"},
      {"PUT", "PUT", "x", 200, "put"},
      {"DELETE", "DELETE", "", 200, "deleted"},
      {"PATCH, by its own name", "PATCH", "x", 200, "patched"},
      {"OPTIONS, by its own name", "OPTIONS", "", 200, "options"},
      {"GET with a body", "GET", "q=1", 200, "searched"},
      {"203", "GET", "", 203, "not authoritative"},
      {"206", "GET", "", 206, "part"},
      {"304", "GET", "", 304, ""},
      {"empty 200", "GET", "", 200, ""},
  };
  int index = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A path of its own for each row keeps the routes and the cache names of the rows apart.
    const std::string path = "/r" + std::to_string(index++);
    service_->route(row.method, path,
                    Reply{.status = row.status, .content_type = "", .body = row.reply_body});
    const uikit::HttpRequest request{
        .method = row.method, .url = url(path), .headers = {}, .body = row.request_body};
    auto response = send(request, folder_);
    ASSERT_TRUE(response) << response.error().message;
    EXPECT_EQ(response->status, row.status);
    EXPECT_EQ(response->body, row.reply_body);
    EXPECT_TRUE(listing(cache_.path()).empty()) << "nothing written";

    // A request that may not use the cache does not read it either.
    const bool cacheable = std::string_view(row.method) == "GET" && row.request_body.empty();
    if (cacheable) continue;
    // Planted under the very name this URL would have in the cache. If it were read, the answer
    // below would be "stale".
    write_bytes(cache_file(path), "stale");
    // Forgets the first send, so the one request counted below is the second.
    service_->clear_requests();
    auto again = send(request, folder_);
    ASSERT_TRUE(again) << again.error().message;
    EXPECT_EQ(again->body, row.reply_body);
    ASSERT_EQ(service_->requests().size(), 1u);
    EXPECT_EQ(service_->requests()[0].method, row.method);
    if (!row.request_body.empty()) {
      // The fake's server reads no body of a GET; the length shows that it was sent.
      EXPECT_EQ(service_->requests()[0].header("Content-Length"),
                std::to_string(row.request_body.size()));
    }
    EXPECT_EQ(read_bytes(cache_file(path)), "stale");
    // The next row expects an empty folder.
    std::filesystem::remove(cache_file(path));
  }
}

// The client follows the redirect itself, and the cache knows only the URL that was asked for. A
// later request for the old address is then answered without either hop.
TEST_F(CachingHttpClientTest, ARedirectIsFollowedAndCachedUnderTheAskedUrl) {
  service_->route("GET", "/old.jpg",
                  Reply{.status = 302, .headers = {{"Location", "/new.jpg"}}, .content_type = ""});
  service_->route("GET", "/new.jpg", Reply{.content_type = "image/jpeg", .body = "moved"});
  auto response = get("/old.jpg");
  ASSERT_TRUE(response) << response.error().message;
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->body, "moved");
  EXPECT_EQ(read_bytes(cache_file("/old.jpg")), "moved");
  EXPECT_FALSE(std::filesystem::exists(cache_file("/new.jpg")));
  // One request for each hop.
  EXPECT_EQ(service_->requests().size(), 2u);
}

TEST_F(CachingHttpClientTest, WithoutACacheFolderNothingIsReadOrWrittenAnywhere) {
  service_->route("GET", "/photo.jpg", Reply{.content_type = "image/jpeg", .body = "picture"});
  // Relative paths would land in the working folder: make that an empty one for the test.
  TempFolder working;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(working.path());
  const auto request = uikit::HttpRequest{.method = "GET", .url = url("/photo.jpg")};
  for (int round = 0; round < 2; ++round) {
    // The null folder stands for a client without a cache.
    auto response = send(request, nullptr);
    ASSERT_TRUE(response) << response.error().message;
    EXPECT_EQ(response->body, "picture");
  }
  // The working folder belongs to the whole process, so it is put back before the temporary one is
  // removed at the end of the test.
  std::filesystem::current_path(previous);
  EXPECT_EQ(service_->requests().size(), 2u) << "every request goes to the network";
  EXPECT_TRUE(listing(working.path()).empty());
  EXPECT_TRUE(listing(cache_.path()).empty());
}

TEST_F(CachingHttpClientTest, TwoConcurrentMissesLeaveOneCompleteFile) {
  const std::string picture(2 * 1024 * 1024, 'z');
  // Holds both replies back until it is opened, so neither request can finish and fill the cache
  // before the other has looked there.
  auto gate = std::make_shared<Gate>();
  service_->route("GET", "/photo.jpg",
                  Reply{.content_type = "image/jpeg", .body = picture, .hold = gate});
  CachingHttpClient c = client(folder_);
  Sent first, second;
  c.send(uikit::HttpRequest{.method = "GET", .url = url("/photo.jpg")}, first.callback());
  c.send(uikit::HttpRequest{.method = "GET", .url = url("/photo.jpg")}, second.callback());
  // A request is seen by the service only after its lookup failed, so two of them prove that both
  // missed.
  ASSERT_TRUE(service_->wait_for_requests(2, 10s)) << "both missed";
  gate->open();
  for (Sent* sent : {&first, &second}) {
    auto response = sent->wait();
    ASSERT_TRUE(response) << response.error().message;
    EXPECT_EQ(response->body, picture);
    EXPECT_EQ(sent->calls->load(), 1);
  }
  const std::map<std::string, std::int64_t> one_file = {
      {cache_file("/photo.jpg").filename().string(), std::int64_t(picture.size())}};
  // The whole folder is listed, so a partial file left by either writer would show up next to the
  // final one.
  EXPECT_EQ(listing(cache_.path()), one_file);
  EXPECT_EQ(read_bytes(cache_file("/photo.jpg")), picture);
}

// Covers both directions: the headers of the reply on their way back and the headers of the
// request on their way out.
TEST_F(CachingHttpClientTest, RepeatedHeadersKeepEveryValueInOrder) {
  service_->route("GET", "/photo.jpg",
                  Reply{.headers = {{"X-Tag", "one"},
                                    {"Set-Cookie", "a=1"},
                                    {"X-Tag", "two"},
                                    {"X-Tag", "three"}},
                        .content_type = "image/jpeg",
                        .body = "picture"});
  auto response = send(uikit::HttpRequest{.method = "GET",
                                          .url = url("/photo.jpg"),
                                          .headers = {{"X-Want", "first"}, {"X-Want", "second"}}},
                       folder_);
  ASSERT_TRUE(response) << response.error().message;
  // The cookie stands between the first and the second value in the reply and must not disturb
  // their order.
  EXPECT_EQ(values_named(response->headers, "X-Tag"),
            (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(values_named(response->headers, "Set-Cookie"), std::vector<std::string>{"a=1"});
  const auto requests = service_->requests();
  ASSERT_EQ(requests.size(), 1u);
  std::vector<std::string> wanted;
  for (const auto& header : requests[0].headers) {
    if (header.name == "X-Want") wanted.push_back(header.value);
  }
  // Both values arrive as separate headers, not joined into one and not reduced to the last.
  EXPECT_EQ(wanted, (std::vector<std::string>{"first", "second"}));
}

TEST_F(CachingHttpClientTest, ABodyAboveTheImageBoundIsAnError) {
  struct Row {
    const char* name;
    std::size_t size;
    bool accepted;
  };
  // The bound itself is still allowed; the first size refused is one byte more.
  const Row rows[] = {{"at the bound", max_image_body, true},
                      {"one byte over", max_image_body + 1, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    service_->route("GET", "/huge.jpg",
                    Reply{.content_type = "image/jpeg", .body = std::string(row.size, 'h')});
    // The first row leaves a file under this name. With it in place the second row would be a hit
    // and never meet its larger reply.
    std::filesystem::remove(cache_file("/huge.jpg"));
    // 64 MiB through the sanitized fake service and the cache file takes a while on a busy
    // machine; the bound only catches a hang.
    auto response = send(uikit::HttpRequest{.method = "GET", .url = url("/huge.jpg")}, folder_,
                         std::chrono::seconds{180});
    if (row.accepted) {
      ASSERT_TRUE(response) << response.error().message;
      EXPECT_EQ(response->body.size(), row.size);
      EXPECT_EQ(std::filesystem::file_size(cache_file("/huge.jpg")), row.size);
    } else {
      ASSERT_FALSE(response);
      EXPECT_EQ(response.error().message, "the response body is too large");
      // The body is given up as a whole, so no shortened picture is left for a later hit.
      EXPECT_FALSE(std::filesystem::exists(cache_file("/huge.jpg")));
    }
  }
}

// Each request is malformed in one place, and that alone must stop it. A line break in a method or
// a header value would otherwise end its line early and start new text in the request.
TEST_F(CachingHttpClientTest, RequestsThatCannotBeSentFailWithoutReachingTheService) {
  struct Row {
    const char* name;
    uikit::HttpRequest request;
  };
  const Row rows[] = {
      {"no method", {.method = "", .url = url("/a")}},
      {"blank in a method", {.method = "GET /b", .url = url("/a")}},
      {"line break in a method",
       {.method = "GET /b HTTP/1.1\r\nX-Injected: 1\r\n\r\nGET", .url = url("/a")}},
      {"line break in a header value",
       {.method = "GET", .url = url("/a"), .headers = {{"X-A", "1\r\nX-Injected: 1"}}}},
      {"blank in a header name", {.method = "GET", .url = url("/a"), .headers = {{"X A", "1"}}}},
      {"not a URL", {.method = "GET", .url = "no url at all"}},
      {"scheme other than http", {.method = "GET", .url = "file:///etc/passwd"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto response = send(row.request, folder_);
    EXPECT_FALSE(response);
  }
  // Checked once after the loop, so it covers all rows together.
  EXPECT_TRUE(service_->requests().empty());
  EXPECT_TRUE(listing(cache_.path()).empty());
}

TEST_F(CachingHttpClientTest, ARefusedConnectionIsAnErrorReportedOnce) {
  // Built while the service still exists, as url() asks it for its base.
  const std::string dead_url = url("/photo.jpg");
  service_.reset();  // nobody listens on that port any more
  auto response = send(uikit::HttpRequest{.method = "GET", .url = dead_url}, folder_);
  EXPECT_FALSE(response);
  EXPECT_TRUE(listing(cache_.path()).empty());
}

TEST(NewHttpClient, PublishesTheFirstFolderAndTrimsEachOnce) {
  const std::string agent = "Lumora/4.1.0 (linux)";
  // Without a folder the client works with no cache, and its folder pointer is null.
  CachingHttpClient without = new_http_client(agent, std::nullopt);
  EXPECT_EQ(without.user_agent(), agent);
  EXPECT_EQ(without.proxy(), std::nullopt);
  EXPECT_EQ(without.cache_folder(), nullptr);
  EXPECT_EQ(image_cache_folder(), nullptr) << "no folder, nothing published";

  TempFolder base;
  const std::filesystem::path first = base / "cache/lumoraapp/images";
  CachingHttpClient with = new_http_client(agent, first);
  EXPECT_TRUE(std::filesystem::is_directory(first)) << "created with its parents";
  ASSERT_NE(with.cache_folder(), nullptr);
  // The folder is compared by value, since the client and the published pointer need not share one
  // object.
  EXPECT_EQ(*with.cache_folder(), first);
  ASSERT_NE(image_cache_folder(), nullptr);
  EXPECT_EQ(*image_cache_folder(), first);

  // A second client leaves the published folder but trims its own, detached.
  TempFolder second;
  // The two files hold 301 MiB together. The expected end state keeps the newer one of 151 MiB, so
  // removing the older one is enough to get back within the limit.
  testing::make_sparse_file(second / "old", 150 * testing::mib, 100);
  testing::make_sparse_file(second / "new", 151 * testing::mib, 200);
  CachingHttpClient other = new_http_client(agent, second.path());
  EXPECT_EQ(*image_cache_folder(), first);
  // The first folder stays for the life of the process; a later attempt is refused with false and
  // changes nothing.
  EXPECT_FALSE(set_image_cache_folder(std::make_shared<const std::filesystem::path>("/x")));
  EXPECT_EQ(*image_cache_folder(), first);
  bool trimmed = false;
  // Trimming runs apart from the caller, so its effect is polled for, up to 1000 times with 10 ms
  // between, about 10 seconds in all.
  for (int i = 0; i < 1000 && !trimmed; ++i) {
    trimmed = !std::filesystem::exists(second / "old");
    if (!trimmed) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(trimmed);
  EXPECT_TRUE(std::filesystem::exists(second / "new"));
}

// Opening by name alone would follow a link out of the folder or block on a FIFO. Both must count
// as a miss, and the write that follows must take the place of the entry and not go through it.
TEST_F(CachingHttpClientTest, AnythingButAFileAtTheNameIsAMissThatTheNextWriteReplaces) {
  TempFolder outside;
  write_bytes(outside / "secret", "private bytes");
  service_->route("GET", "/photo.jpg", Reply{.body = "from the network"});
  struct Row {
    const char* name;
    std::function<void(const std::filesystem::path&)> plant;
  };
  const Row rows[] = {
      {"a link to another file",
       [&](const std::filesystem::path& p) { create_symlink(outside / "secret", p); }},
      {"a FIFO", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::filesystem::path path = cache_file("/photo.jpg");
    // Removes the entry itself. In the second round this is the regular file the first one left,
    // which would be a hit and would also make mkfifo fail.
    std::filesystem::remove(path);
    row.plant(path);
    auto response = get("/photo.jpg");
    // A reader still waiting on the FIFO is let go, so no pool thread stays stuck.
    const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) ::close(writer);
    ASSERT_TRUE(response) << response.error().message;
    EXPECT_EQ(response->body, "from the network");
    // symlink_status does not follow a link, so a link to a regular file would not pass here.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path)));
    EXPECT_EQ(read_bytes(path), "from the network");
  }
  // Shows that the write replaced the link and did not go through to its target.
  EXPECT_EQ(read_bytes(outside / "secret"), "private bytes");
}

TEST(NewHttpClient, RemovesThePartialFilesOfEarlierRunsAtStart) {
  TempFolder folder;
  // Partial and older than the start of this client, so it has to go.
  testing::make_sparse_file(folder / "ef09e0f4895a251d-3.1765000000000000000.part", 10, 100);
  const std::int64_t later = std::time(nullptr) + 3600;  // as if written by this run
  // Partial too, but its time is after the start, so it may belong to a write still under way and
  // stays.
  testing::make_sparse_file(folder / "ef09e0f4895a251d-4.1765000000000000001.part", 10, later);
  // As old as the first, but without the .part ending: a finished file, which this pass leaves
  // alone.
  testing::make_sparse_file(folder / "ef09e0f4895a251d-5", 10, 100);
  CachingHttpClient client = new_http_client("Lumora/4.1.0 (linux)", folder.path());
  bool removed = false;
  // The cleaning runs in the background like the trimming, so it is polled for in the same way,
  // for about 10 seconds at most.
  for (int i = 0; i < 1000 && !removed; ++i) {
    removed = !std::filesystem::exists(folder / "ef09e0f4895a251d-3.1765000000000000000.part");
    if (!removed) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(removed);
  EXPECT_TRUE(std::filesystem::exists(folder / "ef09e0f4895a251d-4.1765000000000000001.part"));
  EXPECT_TRUE(std::filesystem::exists(folder / "ef09e0f4895a251d-5"));
}

// A tab is the one control character let through, and bytes above 127 pass as well. The agent
// comes back byte for byte.
TEST(NewHttpClient, UserAgentsWithTabOrHighBytesAreAccepted) {
  for (const char* agent : {"Lumora/4.1.0\t(linux)", "Lumora/4.1.0 (l\xc3\xafnux)"}) {
    EXPECT_EQ(new_http_client(agent, std::nullopt).user_agent(), agent);
  }
}

TEST(NewHttpClientDeathTest, AnUnusableUserAgentEndsTheProgram) {
  // The threadsafe style starts the test program anew for the child instead of just forking it,
  // which matters because earlier tests may have left threads running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Row {
    const char* name;
    // A std::string with its own length, since a plain C string would end at the NUL. The last row
    // counts 7 characters, the NUL included.
    std::string agent;
    const char* message;
  };
  // The expected messages differ: the escape and the delete character give one, the line break and
  // the NUL the other.
  const Row rows[] = {
      {"escape", "Lumora\x1b[0m", "ascii user agent"},
      {"delete character", "Lumora\x7f", "ascii user agent"},
      {"line break", "Lumora\r\nX-Injected: 1", "http client"},
      {"NUL", std::string("Lumora\0", 7), "http client"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Runs in a child process, which must end with an error output that matches the message. The
    // test program itself goes on to the next row.
    EXPECT_DEATH((void)new_http_client(row.agent, std::nullopt), row.message);
  }
}

}  // namespace
}  // namespace lumora::app::http
