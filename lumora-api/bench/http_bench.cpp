// 200 small GETs at once against the loopback fake service, through the shared runtime and
// the one curl multi handle in the images' lane, beside curl's own parallel mode
// (--parallel-max 200) fetching the same 200 in turn. Reports requests per second of both, the
// connections each batch of ours used, and the peak thread counts. Then a burst of 1,500
// previews that the host holds: the most sockets the process had open at once.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fake_service/fake_service.hpp"
#include "lumora/api/net/http.hpp"

// Measures the HTTP client under load in two benchmarks. Each starts its own fake service, builds
// a client for the images' lane, spawns its requests on the shared runtime and blocks the
// benchmark thread until they end. A Peaks object samples in a thread of its own meanwhile and is
// finished before its results are read. ConcurrentSmallGets times a batch of ours and then a curl
// process in each iteration; HeldPreviewBurst ends each burst by cancelling it, since its gate
// stays shut until the loop is over.
extern char** environ;

namespace {

using namespace std::chrono_literals;
using lumora::net::HttpClient;
using lumora::net::Task;

// Sets the tasks spawned, the entries in curl's config and curl's parallel limit alike, so that
// both sides do the same work.
constexpr int concurrent_requests = 200;

struct ThreadCounts {
  int all = 0;
  int runtime = 0;  // named "lumora-net"
};

// Linux lists one directory per live thread here, with the thread's name in "comm". The calling
// thread counts too, so a sampler using this includes itself. A thread that ends before its name
// is read still adds to all, but not to runtime.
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

// Samples the counts every `period` until stopped, keeping the highest of each.
class Peaks {
 public:
  // The first call, on the constructing thread, only fixes how many values are tracked; the
  // highest values start at zero. It runs before counts is moved into the sampler because highest_
  // is declared first.
  Peaks(std::function<std::vector<std::size_t>()> counts, std::chrono::milliseconds period)
      : highest_(counts().size()), sampler_([this, counts = std::move(counts), period] {
          // A rise and fall between two samples goes unseen, so the result is a lower bound on the
          // true peak.
          while (!stop_.load()) {
            const std::vector<std::size_t> now = counts();
            {
              std::lock_guard lock(mutex_);
              for (std::size_t i = 0; i < now.size() && i < highest_.size(); ++i) {
                highest_[i] = std::max(highest_[i], now[i]);
              }
            }
            std::this_thread::sleep_for(period);
          }
        }) {}
  ~Peaks() { finish(); }
  // May be called twice: the destructor calls it again and finds nothing to join. It can block for
  // about one period, as the sampler sees the flag only after its sleep.
  void finish() {
    stop_ = true;
    if (sampler_.joinable()) sampler_.join();
  }
  std::size_t highest(std::size_t i) const {
    std::lock_guard lock(mutex_);
    return highest_[i];
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::size_t> highest_;
  std::atomic<bool> stop_{false};
  // Declared last so that the mutex, the values and the flag exist before the thread that uses
  // them starts.
  std::thread sampler_;
};

// Client and URL are taken by value, so the coroutine's frame owns them however long the request
// outlives its caller. A status other than 200 yields 0 without a message.
Task<int> fetch_one(HttpClient client, std::string url) {
  lumora::net::Request request{.url = std::move(url)};
  auto response = co_await client.fetch(std::move(request));
  if (!response) std::fprintf(stderr, "request failed: %s\n", response.error().message.c_str());
  co_return response && response->head.status == 200 ? 1 : 0;
}

Task<int> fetch_all(HttpClient client, std::string url) {
  std::vector<lumora::net::JoinHandle<int>> handles;
  handles.reserve(concurrent_requests);
  // All are spawned before the first join; awaiting each one here would send them one after
  // another.
  for (int i = 0; i < concurrent_requests; ++i) {
    handles.push_back(lumora::net::network_runtime().spawn(fetch_one(client, url)));
  }
  int succeeded = 0;
  for (auto& handle : handles) {
    auto joined = co_await handle.join();
    // A task that ended without a value adds nothing, so the sum falls short of 200 and the caller
    // reports a failure.
    if (joined) succeeded += *joined;
  }
  co_return succeeded;
}

using Clock = std::chrono::steady_clock;

// Seconds curl took for the whole batch, none when it failed or is missing.
std::optional<double> run_curl(const std::string& url, const std::filesystem::path& config) {
  {
    // The inner scope closes, and so flushes, the file before curl is started to read it.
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
  // These pointers reach into the strings of args, which must stay unchanged until the spawn.
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) return std::nullopt;
  int status = 0;
  // With --fail, an HTTP error status also gives a nonzero exit, so a failed batch is never timed
  // as a fast one.
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return std::nullopt;
  }
  // Includes starting the process and reading its config, not just the transfers.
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
  // Built once outside the loop, so later batches can reuse connections that earlier ones opened.
  auto client = HttpClient::build("Lumora/4.1.0 (linux)", lumora::net::Lane::Images);
  const std::string url = service->base_url() + "/api/v2/items.json?page=1";
  const std::filesystem::path config =
      std::filesystem::temp_directory_path() / ("lumora-http-bench-" + std::to_string(::getpid()));
  Peaks peak(
      [] {
        const ThreadCounts now = count_threads();
        return std::vector<std::size_t>{std::size_t(now.all), std::size_t(now.runtime)};
      },
      2ms);
  double ours = 0;
  double theirs = 0;
  std::size_t most_connections = 0;
  for (auto _ : state) {
    service->clear_requests();
    const auto start = Clock::now();
    // The result has three layers: whether the wait ended in time, whether the task gave a value,
    // and the number of successes.
    auto outcome = lumora::net::network_runtime().spawn(fetch_all(*client, url)).wait_for(60s);
    ours += std::chrono::duration<double>(Clock::now() - start).count();
    if (!outcome || !*outcome || **outcome != concurrent_requests) {
      state.SkipWithError("a request failed or the batch did not end in time");
      break;
    }
    // Read before curl runs against the same service, so that curl's connections stay out of this
    // batch's count.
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
  // Divided by the benchmark's own timer, which is paused while curl runs; the next counter uses
  // only the time summed in ours.
  state.counters["requests_per_second"] = benchmark::Counter(requests, benchmark::Counter::kIsRate);
  state.counters["lumora_requests_per_s"] = ours > 0 ? requests / ours : 0;
  state.counters["curl_requests_per_s"] = theirs > 0 ? requests / theirs : 0;
  // The request count cancels out of the two rates. With ours at 2 s and theirs at 3 s this gives
  // 150: half as fast again as curl.
  state.counters["percent_of_curl"] = ours > 0 && theirs > 0 ? 100 * theirs / ours : 0;
  state.counters["most_connections"] = double(most_connections);
  state.counters["peak_threads"] = double(peak.highest(0));
  state.counters["peak_runtime_threads"] = double(peak.highest(1));
}

// 1,500 previews at once from one host that holds every reply, as a long view on a cold cache
// asks for them: the sockets stay within the images' cap however many wait. Then they are let
// go, as their cards leave the band.
void HeldPreviewBurst(benchmark::State& state) {
  constexpr std::size_t burst = 1500;
  auto service = fake_service::FakeService::start({.threads = 64, .hold_limit = 120s});
  if (!service) {
    state.SkipWithError("no loopback port");
    return;
  }
  auto never = std::make_shared<fake_service::Gate>();
  service->route("GET", "/previews/held.jpg",
                 fake_service::Reply{.content_type = "image/jpeg", .body = "late", .hold = never});
  auto client = HttpClient::build("Lumora/4.1.0 (linux)", lumora::net::Lane::Images);
  std::size_t most = 0;
  std::size_t before = 0;
  for (auto _ : state) {
    before = service->other_sockets_open();
    Peaks peak([&service] { return std::vector<std::size_t>{service->other_sockets_open()}; }, 1ms);
    // One cancellation per preview, declared before the handles and so destroyed after them.
    std::vector<lumora::Cancellation> let_go(burst);
    std::vector<
        lumora::net::JoinHandle<lumora::Result<lumora::net::Response, lumora::net::TransferError>>>
        previews;
    previews.reserve(burst);
    for (std::size_t i = 0; i < burst; ++i) {
      lumora::net::Request request{.url = service->base_url() +
                                          "/previews/held.jpg?n=" + std::to_string(i)};
      previews.push_back(
          lumora::net::network_runtime().spawn(client->fetch(std::move(request), let_go[i])));
    }
    // Every preview has asked; a transfer beyond the cap would have reached the host by now.
    service->wait_for_requests(lumora::net::max_transfers_per_host, 20s);
    std::this_thread::sleep_for(200ms);
    // Sampling ends before the cancellations, so the peak belongs to the held phase.
    peak.finish();
    most = std::max(most, peak.highest(0));
    // All are cancelled before any is waited for, so the previews wind down together.
    for (const lumora::Cancellation& cancellation : let_go) cancellation.cancel();
    for (auto& preview : previews) {
      // Only the end of the task is checked; a preview that ended with an error counts as let go.
      if (!preview.wait_for(20s)) {
        state.SkipWithError("a preview was not let go in time");
        break;
      }
    }
    service->clear_requests();
  }
  // Opened while the service still exists, so that replies held at the gate can go on.
  never->open();
  state.counters["peak_sockets"] = double(most);
  state.counters["sockets_before"] = double(before);
  state.counters["cap"] = double(lumora::net::max_transfers_per_lane);
}

}  // namespace

// Wall time is used because the work happens on other threads while this one waits. The fixed
// count makes 25 batches of 200, so 5,000 requests for each side.
BENCHMARK(ConcurrentSmallGets)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(25);
BENCHMARK(HeldPreviewBurst)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
