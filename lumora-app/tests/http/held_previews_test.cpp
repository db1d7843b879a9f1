// A burst of previews that the image host holds, as a long Downloads view on a cold cache asks
// for them when its scrollbar is dragged, under the usual soft limit of open files.

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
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

// The socket inodes of the loopback server's own end: its listening socket and the
// connections it accepted, whose local port is the server's.
std::set<unsigned long> server_sockets(std::uint16_t port) {
  std::set<unsigned long> inodes;
  for (const char* table_path : {"/proc/self/net/tcp", "/proc/self/net/tcp6"}) {
    std::ifstream table(table_path);
    std::string line;
    std::getline(table, line);  // the column names
    while (std::getline(table, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
      unsigned long inode = 0;
      if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
            timeout >> inode)) {
        continue;
      }
      const auto colon = local.rfind(':');
      if (colon != std::string::npos && std::stoul(local.substr(colon + 1), nullptr, 16) == port) {
        inodes.insert(inode);
      }
    }
  }
  return inodes;
}

// The process's socket descriptors but the server's: the sockets the program has open. The
// folder of descriptors stays open, so that counting needs none when none is left.
class ProgramSockets {
 public:
  explicit ProgramSockets(std::uint16_t server_port)
      : folder_(opendir("/proc/self/fd")), server_port_(server_port) {}
  ~ProgramSockets() {
    if (folder_) closedir(folder_);
  }
  ProgramSockets(const ProgramSockets&) = delete;
  ProgramSockets& operator=(const ProgramSockets&) = delete;

  std::size_t count() {
    if (!folder_) return 0;
    const std::set<unsigned long> server = server_sockets(server_port_);
    std::size_t sockets = 0;
    rewinddir(folder_);
    while (const dirent* entry = readdir(folder_)) {
      char target[64] = {};
      const ssize_t length = readlinkat(dirfd(folder_), entry->d_name, target, sizeof target - 1);
      const std::string_view link(target, length > 0 ? static_cast<std::size_t>(length) : 0);
      if (!link.starts_with("socket:[")) continue;
      const unsigned long inode = std::stoul(std::string(link.substr(8)));
      if (!server.contains(inode)) ++sockets;
    }
    return sockets;
  }

 private:
  DIR* folder_;
  std::uint16_t server_port_;
};

// The most sockets open at once until stopped, sampled every millisecond.
class PeakSockets {
 public:
  explicit PeakSockets(ProgramSockets& sockets)
      : sampler_([this, &sockets] {
          for (int i = 0; i < 60'000 && !stop_.load(); ++i) {
            peak_ = std::max(peak_.load(), sockets.count());
            std::this_thread::sleep_for(1ms);
          }
        }) {}
  ~PeakSockets() { stop(); }
  std::size_t stop() {
    stop_ = true;
    if (sampler_.joinable()) sampler_.join();
    return peak_;
  }

 private:
  std::atomic<bool> stop_ = false;
  std::atomic<std::size_t> peak_ = 0;
  std::thread sampler_;
};

TEST(HeldPreviews, ABurstOf1500KeepsItsSocketsWithinTheCapAndTheServiceAndTheSavesGoOn) {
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

  ProgramSockets sockets(service->port());
  const std::size_t before = sockets.count();
  PeakSockets peak(sockets);
  std::vector<Cancellation> let_go(burst);
  std::atomic<std::size_t> answered = 0;
  for (std::size_t i = 0; i < burst; ++i) {
    previews.send(
        uikit::HttpRequest{.method = "GET",
                           .url = service->base_url() + "/previews/held.jpg?n=" + std::to_string(i),
                           .headers = {},
                           .body = {},
                           .cancellation = let_go[i]},
        [&answered](Result<uikit::HttpResponse>) { ++answered; });
  }
  EXPECT_TRUE(service->wait_for_requests(net::max_transfers_per_host, testing::task_bound));

  auto search = net::spawn_task(api_search_items, *api, std::string("lake"),
                                std::optional<std::uint64_t>{}, false);
  auto all = net::spawn_task(api_list_items, *api);
  for (auto* page : {&search, &all}) {
    auto outcome = page->wait_for(testing::task_bound);
    ASSERT_TRUE(outcome && outcome->has_value());
    EXPECT_TRUE(outcome->value().has_value()) << debug_string(outcome->value().error());
  }
  const Ledger ledger{.entries = {Entry{.item = Item{.id = 7},
                                        .source = std::nullopt,
                                        .path = config / "7.jpg",
                                        .downloaded_at = "2026-01-02T03:04:05Z"}}};
  const Result<void> ledger_saved = save_ledger(ledger, config / "downloads.json");
  EXPECT_TRUE(ledger_saved) << ledger_saved.error().message;
  const Result<void> settings_saved = save_settings(Settings{}, config / "settings.json");
  EXPECT_TRUE(settings_saved) << settings_saved.error().message;
  const std::size_t most = peak.stop();
  EXPECT_LE(most, before + net::max_transfers_per_lane)
      << "the burst opened " << most - before << " sockets at its peak";

  for (const Cancellation& cancellation : let_go) cancellation.cancel();
  for (int i = 0; i < 4000 && answered.load() < burst; ++i) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(answered.load(), burst) << "every preview ends once let go";
  never->open();
}

}  // namespace
}  // namespace lumora::app::http
