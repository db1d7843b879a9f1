/*
 * Tests the update check from its plain steps up to the whole exchange: splitting and comparing
 * versions, choosing an address for a platform, then fetching a release from a fake service. The
 * first tables need no network. ReleaseCheck starts a new service and client for each test, and
 * run waits for a task and hands its result to the test. That result has two layers: an outer
 * optional, empty if the task did not finish, and inside it a value or an API error.
 */
#include "lumora/core/updates/release_check.hpp"

#include <gtest/gtest.h>

#include "fake_service/fake_service.hpp"

namespace lumora {
namespace {

using fake_service::FakeService;
using fake_service::Reply;

// Waits up to 20 seconds for the task on the network runtime. A timeout or an abnormal end is
// recorded as a test failure and gives nullopt, so callers check the result before opening it. An
// API error is a normal end and comes back inside the value.
template <typename T>
std::optional<T> run(net::Task<T> task) {
  auto outcome = net::network_runtime().spawn(std::move(task)).wait_for(std::chrono::seconds(20));
  if (!outcome || !outcome->has_value()) {
    ADD_FAILURE() << "the task did not end normally in time";
    return std::nullopt;
  }
  return std::move(**outcome);
}

TEST(VersionParts, SplitsAtSeparatorsAndCountsTextAsZero) {
  struct Row {
    const char* version;
    std::vector<std::uint64_t> parts;
  };
  // At most three parts come back: "1+2-3.4" splits into 1, 2, 3 and 4, and the 4 is dropped.
  // Missing parts are not filled in, so "4.2" gives two. A part that is empty or not a plain
  // number is 0, which makes "v4.2.0" into 0, 2, 0. The last row holds the largest 64-bit number,
  // which is kept, and the one after it, which overflows and becomes 0.
  const Row rows[] = {{"4.1.0", {4, 1, 0}},
                      {"4.1.0-beta", {4, 1, 0}},
                      {"4.1.1-rc2", {4, 1, 1}},
                      {"1+2-3.4", {1, 2, 3}},
                      {"4.2", {4, 2}},
                      {"v4.2.0", {0, 2, 0}},
                      {"4.x.0", {4, 0, 0}},
                      {"", {0}},
                      {"4..1", {4, 0, 1}},
                      {"18446744073709551615.18446744073709551616", {18446744073709551615u, 0}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.version);
    EXPECT_EQ(parse_version_parts(row.version), row.parts);
  }
}

TEST(VersionComparison, OnlyAGreaterTripleIsNewer) {
  struct Row {
    const char* other;
    bool newer;
  };
  // Parts compare as numbers, so 4.10.0 is newer than 4.1.0 because 10 is greater than 1. Suffixes
  // do not count: 4.1.1-rc2 is newer, while 4.1.0-beta equals 4.1.0. "v4.2.0" reads as 0.2.0 and
  // is therefore older.
  const Row rows[] = {
      {"4.1.1", true},     {"4.2", true},         {"5", true},       {"4.10.0", true},
      {"4.1.1-rc2", true}, {"4.1.0", false},      {"4.1", false},    {"4.0.9", false},
      {"3.99.99", false},  {"4.1.0-beta", false}, {"v4.2.0", false}, {"4.x.0", false},
      {"", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.other);
    EXPECT_EQ(is_newer_version("4.1.0", row.other), row.newer);
  }
}

TEST(ReleaseUrlForPlatform, PicksThePlatformsAddress) {
  const Release both{.url = "u", .windows_url = "w", .linux_url = "l", .version = "5"};
  const Release bare{.url = "u", .version = "5"};
  struct Row {
    const char* platform;
    const Release& release;
    std::optional<std::string> url;
  };
  // Windows and Linux get only their own address and do not fall back to url, so the bare release
  // offers them nothing. FreeBSD shares the Linux address, and a platform without a rule of its
  // own, such as plan9, takes url.
  const Row rows[] = {{"win32", both, "w"},          {"linux", both, "l"},
                      {"freebsd", both, "l"},        {"darwin", both, "u"},
                      {"plan9", both, "u"},          {"win32", bare, std::nullopt},
                      {"linux", bare, std::nullopt}, {"darwin", bare, "u"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.platform);
    EXPECT_EQ(release_url_for_platform(row.release, row.platform), row.url);
  }
}

TEST(AppUserAgent, NamesTheVersionAndThisPlatform) {
  // These hold for a Linux build of version 4.1.0. A new version changes the text here and in the
  // request targets further down.
  EXPECT_EQ(platform_key, "linux");
  EXPECT_EQ(app_user_agent(), "Lumora/4.1.0 (linux)");
}

class ReleaseCheck : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests use service_ and client_
  // without checking them again.
  void SetUp() override {
    service_ = FakeService::start();
    ASSERT_TRUE(service_);
    auto client = new_api_client_with_base(service_->base_url(), app_user_agent());
    ASSERT_TRUE(client);
    client_ = *client;
  }

  std::unique_ptr<FakeService> service_;
  ApiClient client_;
};

TEST_F(ReleaseCheck, AbsentReleasesAndBrokenBodies) {
  const std::string newer = R"({"url":"u","linux_url":"l","version":"9.0.0","notes":"n"})";
  struct Row {
    const char* name;
    int status;
    std::string body;
    bool release;  // a release comes back
    bool decode;   // a Decode failure comes back
  };
  // Only a 200 has its body read: the 204 and 500 rows carry a valid release and still give none,
  // without an error. A blank 200 also means no release, but one that is not a complete release is
  // a Decode failure, as with the body that lacks a version.
  const Row rows[] = {{"204 with a body", 204, newer, false, false},
                      {"404 with an error body", 404, R"({"message":"none"})", false, false},
                      {"500", 500, newer, false, false},
                      {"200 blanks", 200, " \t\n ", false, false},
                      {"200 empty", 200, "", false, false},
                      {"200 invalid", 200, R"({"url":"u"})", false, true},
                      {"200 HTML", 200, "<html></html>", false, true},
                      {"200 release", 200, newer, true, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    service_->route("GET", "/latest", Reply{.status = row.status, .body = row.body});
    auto outcome = run(api_fetch_latest_release(client_, join_base_url(client_, "/latest")));
    ASSERT_TRUE(outcome);
    if (row.decode) {
      ASSERT_FALSE(*outcome);
      EXPECT_TRUE(std::holds_alternative<api_error::Decode>(outcome->error()));
      continue;
    }
    ASSERT_TRUE(*outcome) << debug_string(outcome->error());
    EXPECT_EQ(outcome->value().has_value(), row.release);
  }
}

TEST_F(ReleaseCheck, AsksForThePlatformsReleaseAndOffersOnlyANewerOneWithAnAddress) {
  const std::string newer_linux =
      R"({"url":"u","linux_url":"l","version":"4.2.0","notes":"fixes"})";
  const std::string newer_bare = R"({"url":"u","version":"4.2.0"})";
  const std::string same = R"({"url":"u","linux_url":"l","version":"4.1.0"})";
  struct Row {
    const char* name;
    const char* platform;
    std::string body;
    const char* target;
    std::optional<UpdateOffer> offer;
  };
  const Row rows[] = {
      {"newer for linux", "linux", newer_linux, "/api/v2/releases/platforms?version=4.1.0",
       UpdateOffer{.version = "4.2.0", .notes = "fixes", .url = "l"}},
      {"no linux address", "linux", newer_bare, "/api/v2/releases/platforms?version=4.1.0",
       std::nullopt},
      {"same version", "linux", same, "/api/v2/releases/platforms?version=4.1.0", std::nullopt},
      {"darwin takes url", "darwin", newer_bare, "/api/v2/releases/mac?version=4.1.0",
       UpdateOffer{.version = "4.2.0", .notes = "", .url = "u"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Forgets the requests of earlier rows, so that the count below is this row's own.
    service_->clear_requests();
    // Both addresses answer with the same body, so the recorded target, not the reply, shows which
    // one was asked.
    service_->route("GET", "/api/v2/releases/platforms", Reply{.body = row.body});
    service_->route("GET", "/api/v2/releases/mac", Reply{.body = row.body});
    auto outcome = run(run_update_check(client_, row.platform));
    ASSERT_TRUE(outcome);
    ASSERT_TRUE(*outcome) << debug_string(outcome->error());
    EXPECT_EQ(outcome->value(), row.offer);
    auto requests = service_->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, row.target);
    // Says linux in the darwin row too: the agent was fixed when the client was made, while the
    // platform argument picks only the address and the offer.
    EXPECT_EQ(requests[0].header("User-Agent"), "Lumora/4.1.0 (linux)");
  }
}

TEST_F(ReleaseCheck, TransportFailureIsTheResult) {
  // Taken before the service is destroyed. After that nothing answers at the address, and the
  // check must report Offline, not an absent offer.
  const std::string base = service_->base_url();
  service_.reset();
  auto client = new_api_client_with_base(base, app_user_agent());
  ASSERT_TRUE(client);
  auto outcome = run(run_update_check(*client, "linux"));
  ASSERT_TRUE(outcome);
  ASSERT_FALSE(*outcome);
  EXPECT_TRUE(std::holds_alternative<api_error::Offline>(outcome->error()));
}

}  // namespace
}  // namespace lumora
