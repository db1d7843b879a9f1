// 200 small GETs at once against the loopback fake service, through the shared runtime and
// the one curl multi handle, beside curl's own parallel mode (--parallel-max 200) fetching
// the same 200 in turn. Reports requests per second of both, the connections each batch of
// ours used, and the peak thread counts.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fake_service/fake_service.hpp"
#include "lumora/api/net/http.hpp"

extern char** environ;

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

using Clock = std::chrono::steady_clock;

// Seconds curl took for the whole batch, none when it failed or is missing.
std::optional<double> run_curl(const std::string& url, const std::filesystem::path& config) {
  {
    std::ofstream out(config);
    for (int i = 0; i < concurrent_requests; ++i)
      out << "url = \"" << url << "\"\noutput = \"/dev/null\"\n";
  }
  std::vector<std::string> args = {"curl",
                                   "--parallel",
                                   "--parallel-immediate",
                                   "--parallel-max",
                                   std::to_string(concurrent_requests),
                                   "--silent",
                                   "--show-error",
                                   "--fail",
                                   "--noproxy",
                                   "*",
                                   "--config",
                                   config.string()};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) return std::nullopt;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return std::nullopt;
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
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
  const std::filesystem::path config =
      std::filesystem::temp_directory_path() / ("lumora-http-bench-" + std::to_string(::getpid()));
  PeakThreads peak;
  double ours = 0;
  double theirs = 0;
  std::size_t most_connections = 0;
  for (auto _ : state) {
    service->clear_requests();
    const auto start = Clock::now();
    auto outcome = lumora::net::network_runtime().spawn(fetch_all(*client, url)).wait_for(60s);
    ours += std::chrono::duration<double>(Clock::now() - start).count();
    if (!outcome || !*outcome || **outcome != concurrent_requests) {
      state.SkipWithError("a request failed or the batch did not end in time");
      break;
    }
    most_connections = std::max(most_connections, service->connections_used());
    state.PauseTiming();
    const std::optional<double> curl = run_curl(url, config);
    state.ResumeTiming();
    if (!curl) {
      state.SkipWithError("curl failed or is missing");
      break;
    }
    theirs += *curl;
  }
  peak.finish();
  std::filesystem::remove(config);
  const double requests = double(state.iterations()) * concurrent_requests;
  state.counters["requests_per_second"] = benchmark::Counter(requests, benchmark::Counter::kIsRate);
  state.counters["lumora_requests_per_s"] = ours > 0 ? requests / ours : 0;
  state.counters["curl_requests_per_s"] = theirs > 0 ? requests / theirs : 0;
  state.counters["percent_of_curl"] = ours > 0 && theirs > 0 ? 100 * theirs / ours : 0;
  state.counters["most_connections"] = double(most_connections);
  state.counters["peak_threads"] = peak.all();
  state.counters["peak_runtime_threads"] = peak.runtime();
}

}  // namespace

BENCHMARK(ConcurrentSmallGets)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(25);

BENCHMARK_MAIN();
