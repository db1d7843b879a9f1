// A burst of previews that the image host holds, as a long Downloads view on a cold cache asks
// for them when its scrollbar is dragged, under the usual soft limit of open files.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "fake_service/fake_service.hpp"
#include "http/http_test_support.hpp"
#include "lumora/api/client/api_error.hpp"
#include "lumora/api/client/service.hpp"
#include "lumora/app/http/caching_http_client.hpp"
#include "lumora/core/ledger/ledger.hpp"
#include "lumora/core/settings/settings.hpp"

namespace lumora::app::http {
namespace {

using namespace std::chrono_literals;
using fake_service::FakeService;
using fake_service::Reply;

// The soft limit of open files lowered for the test, as desktop sessions start programs.
class SoftFileLimit {
 public:
  // Changes only the soft limit and leaves the hard one alone, so the destructor can put the old
  // value back without extra rights. The value is capped at the hard limit because setrlimit
  // refuses a soft limit above it.
  explicit SoftFileLimit(rlim_t soft) {
    getrlimit(RLIMIT_NOFILE, &before_);
    rlimit lowered = before_;
    lowered.rlim_cur = std::min(soft, before_.rlim_max);
    setrlimit(RLIMIT_NOFILE, &lowered);
  }
  ~SoftFileLimit() { setrlimit(RLIMIT_NOFILE, &before_); }

 private:
  rlimit before_{};
};

// The most sockets the program has open at once until stopped, sampled every millisecond.
class PeakSockets {
 public:
  explicit PeakSockets(const FakeService& service)
      : sampler_([this, &service] {
          // Ends after 60,000 rounds of at least 1 ms even if stop() is not called. Only this
          // thread writes peak_, so the separate load and store lose no update.
          for (int i = 0; i < 60'000 && !stop_.load(); ++i) {
            peak_ = std::max(peak_.load(), service.other_sockets_open());
            std::this_thread::sleep_for(1ms);
          }
        }) {}
  ~PeakSockets() { stop(); }
  // Joins before reading peak_, so the last sample counts. The joinable() check lets the
  // destructor call this a second time. When an assertion leaves the test early, that call keeps a
  // running std::thread from being destroyed, which would end the program.
  std::size_t stop() {
    stop_ = true;
    if (sampler_.joinable()) sampler_.join();
    return peak_;
  }

 private:
  std::atomic<bool> stop_ = false;
  std::atomic<std::size_t> peak_ = 0;
  // Declared last because members are initialised in this order and the thread reads stop_ and
  // peak_ as soon as it starts.
  std::thread sampler_;
};

TEST(HeldPreviews, ABurstOf1500KeepsItsSocketsWithinTheCapAndTheServiceAndTheSavesGoOn) {
  // More than the 1024 descriptors allowed below, so one socket per preview would use them up.
  constexpr std::size_t burst = 1500;
  const SoftFileLimit limit(1024);
  // Held past every bound of the test: hung for as long as it runs.
  auto service = FakeService::start({.threads = 48, .hold_limit = 120s});
  ASSERT_TRUE(service);
  auto never = std::make_shared<fake_service::Gate>();
  service->route("GET", "/previews/held.jpg",
                 Reply{.content_type = "image/jpeg", .body = "late", .hold = never});
  const Reply empty_page{.body = R"({"items":[],"meta":{"count":0}})"};
  service->route("GET", "/api/v2/items.json", empty_page);
  service->route("GET", "/api/v2/items/search.json", empty_page);
  auto api = new_api_client_with_base(service->base_url(), "test-agent/1.0");
  auto http = net::HttpClient::build("test-agent/1.0", net::Lane::Images);
  ASSERT_TRUE(api && http);
  CachingHttpClient previews(nullptr, *http, "test-agent/1.0");
  testing::TempFolder config;

  // Taken before the burst, so that sockets already open are not held against it.
  const std::size_t before = service->other_sockets_open();
  PeakSockets peak(*service);
  std::vector<Cancellation> let_go(burst);
  std::atomic<std::size_t> answered = 0;
  for (std::size_t i = 0; i < burst; ++i) {
    previews.send(
        uikit::HttpRequest{.method = "GET",
                           .url = service->base_url() + "/previews/held.jpg?n=" + std::to_string(i),
                           .headers = {},
                           .body = {},
                           .cancellation = let_go[i]},
        [&answered](uikit::HttpResult) { ++answered; });
  }
  // Once this many requests have arrived, with none of them answered, the list and search calls
  // below have to get through beside previews that stay held.
  EXPECT_TRUE(service->wait_for_requests(net::max_transfers_per_host, testing::task_bound));

  auto search = net::spawn_task(api_search_items, *api, std::string("lake"),
                                std::optional<std::uint64_t>{}, false);
  auto all = net::spawn_task(api_list_items, *api);
  for (auto* page : {&search, &all}) {
    auto outcome = page->wait_for(testing::task_bound);
    // The outer layer is empty on a timeout and the next one tells whether the task itself
    // finished. Both must hold before the API's own result can be read.
    ASSERT_TRUE(outcome && outcome->has_value());
    EXPECT_TRUE(outcome->value().has_value()) << debug_string(outcome->value().error());
  }
  const Ledger ledger{.entries = {Entry{.item = Item{.id = 7},
                                        .source = std::nullopt,
                                        .path = config / "7.jpg",
                                        .downloaded_at = "2026-01-02T03:04:05Z"}}};
  // Saving needs file descriptors of its own, so it would fail here if the burst had taken them
  // all.
  const Result<void> ledger_saved = save_ledger(ledger, config / "downloads.json");
  EXPECT_TRUE(ledger_saved) << ledger_saved.error().message;
  const Result<void> settings_saved = save_settings(Settings{}, config / "settings.json");
  EXPECT_TRUE(settings_saved) << settings_saved.error().message;
  const std::size_t most = peak.stop();
  EXPECT_LE(most, before + net::max_transfers_per_lane)
      << "the burst opened " << most - before << " sockets at its peak";

  for (const Cancellation& cancellation : let_go) cancellation.cancel();
  // Waits at least 20 seconds (4000 times 5 ms) before giving up on the callbacks, which write to
  // a local of this test.
  for (int i = 0; i < 4000 && answered.load() < burst; ++i) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(answered.load(), burst) << "every preview ends once let go";
  // Opened only after the count, so the answers counted above came from the cancellations and not
  // from the held reply.
  never->open();
}

}  // namespace
}  // namespace lumora::app::http
