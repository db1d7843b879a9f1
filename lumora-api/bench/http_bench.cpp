// 200 small GETs at once against the loopback fake service, through the shared runtime and
// the one curl multi handle. Reports requests per second and the peak thread counts.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "fake_service/fake_service.hpp"
#include "lumora/api/net/http.hpp"

namespace {

using namespace std::chrono_literals;
using lumora::net::HttpClient;
using lumora::net::Task;

constexpr int concurrent_requests = 200;

struct ThreadCounts {
  int all = 0;
  int runtime = 0;  // named "lumora-net"
};

ThreadCounts count_threads() {
  ThreadCounts counts;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    ++counts.all;
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name == lumora::net::thread_name) ++counts.runtime;
  }
  return counts;
}

// Samples the thread counts until stopped.
class PeakThreads {
 public:
  PeakThreads()
      : sampler_([this] {
          while (!stop_.load()) {
            const ThreadCounts now = count_threads();
            all_ = std::max(all_.load(), now.all);
            runtime_ = std::max(runtime_.load(), now.runtime);
            std::this_thread::sleep_for(2ms);
          }
        }) {}
  ~PeakThreads() { finish(); }
  void finish() {
    stop_ = true;
    if (sampler_.joinable()) sampler_.join();
  }
  int all() const { return all_; }
  int runtime() const { return runtime_; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<int> all_{0};
  std::atomic<int> runtime_{0};
  std::thread sampler_;
};

Task<int> fetch_one(HttpClient client, std::string url) {
  lumora::net::Request request{.url = std::move(url)};
  auto response = co_await client.fetch(std::move(request));
  if (!response) std::fprintf(stderr, "request failed: %s\n", response.error().message.c_str());
  co_return response && response->head.status == 200 ? 1 : 0;
}

Task<int> fetch_all(HttpClient client, std::string url) {
  std::vector<lumora::net::JoinHandle<int>> handles;
  handles.reserve(concurrent_requests);
  for (int i = 0; i < concurrent_requests; ++i) {
    handles.push_back(lumora::net::network_runtime().spawn(fetch_one(client, url)));
  }
  int succeeded = 0;
  for (auto& handle : handles) {
    auto joined = co_await handle.join();
    if (joined) succeeded += *joined;
  }
  co_return succeeded;
}

void ConcurrentSmallGets(benchmark::State& state) {
  auto service = fake_service::FakeService::start(
      {.threads = 256, .requests_per_connection = 100000, .keep_alive_timeout = 1s});
  if (!service) {
    state.SkipWithError("no loopback port");
    return;
  }
  service->route("GET", "/api/v2/items.json",
                 fake_service::Reply{.body = R"({"items":[],"meta":{"count":0}})"});
  auto client = HttpClient::build("Lumora/4.1.0 (linux)");
  const std::string url = service->base_url() + "/api/v2/items.json?page=1";
  PeakThreads peak;
  for (auto _ : state) {
    auto outcome = lumora::net::network_runtime().spawn(fetch_all(*client, url)).wait_for(60s);
    if (!outcome || !*outcome || **outcome != concurrent_requests) {
      state.SkipWithError("a request failed or the batch did not end in time");
      break;
    }
  }
  peak.finish();
  state.counters["requests_per_second"] = benchmark::Counter(
      double(state.iterations()) * concurrent_requests, benchmark::Counter::kIsRate);
  state.counters["peak_threads"] = peak.all();
  state.counters["peak_runtime_threads"] = peak.runtime();
}

}  // namespace

BENCHMARK(ConcurrentSmallGets)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(25);

BENCHMARK_MAIN();
