// A bulk download of 100 photos of 2 to 5 MB from the loopback fake service: download_items
// against curl's own parallel mode (--parallel-max 4) fetching the same files into the same
// file system in the same run. A download is over when its photos are on the disk: ours syncs
// each file before it moves it into place, so curl's time runs until its files are synced too.
// Its time at exit, the files still in the page cache, is reported beside it. Both sides are
// warmed by one untimed run each, then timed in interleaved pairs (--pairs=N, 15 by default);
// reports the median throughput of each side and the min / median / max of the pairs' ratios,
// judged by the median.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fake_service/fake_service.hpp"
#include "lumora/api/net/http.hpp"
#include "lumora/api/net/runtime.hpp"
#include "lumora/core/downloads/photo_downloads.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::size_t photo_count = 100;

struct Photos {
  std::unique_ptr<fake_service::FakeService> service;
  std::vector<lumora::Item> items;
  std::size_t total_bytes = 0;
};

// Sizes spread over 2 to 5 MB; bytes that do not compress.
std::string photo_body(std::size_t index) {
  const std::size_t size = (2u << 20) + (index * 7919u % 1000u) * ((3u << 20) / 1000u);
  std::string body(size, '\0');
  std::uint64_t state = 0x9E3779B97F4A7C15ull * (index + 1);
  for (char& byte : body) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    byte = static_cast<char>(state);
  }
  return body;
}

Photos& photos() {
  static Photos* const shared = [] {
    auto* made = new Photos();
    made->service = fake_service::FakeService::start(
        {.threads = 16, .requests_per_connection = 100000, .keep_alive_timeout = 5s});
    if (!made->service) return made;
    for (std::size_t i = 0; i < photo_count; ++i) {
      const std::string path = "/images/full/" + std::to_string(i + 1) + ".jpg";
      std::string body = photo_body(i);
      made->total_bytes += body.size();
      made->service->route(
          "GET", path, fake_service::Reply{.content_type = "image/jpeg", .body = std::move(body)});
      lumora::Item item;
      item.id = i + 1;
      item.extension = "jpg";
      item.full_url = made->service->base_url() + path;
      made->items.push_back(std::move(item));
    }
    return made;
  }();
  return *shared;
}

std::size_t bytes_in(const fs::path& folder) {
  std::size_t total = 0;
  for (const auto& entry : fs::directory_iterator(folder)) total += entry.file_size();
  return total;
}

std::optional<double> run_lumora(const Photos& set, const fs::path& folder) {
  auto client =
      lumora::net::HttpClient::build("Lumora/4.1.0 (linux)", lumora::net::Lane::Downloads);
  const auto start = Clock::now();
  auto outcome = lumora::net::network_runtime()
                     .spawn(lumora::download_items(*client, set.items, folder))
                     .wait_for(300s);
  const auto seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!outcome || !*outcome || (*outcome)->succeeded != photo_count) return std::nullopt;
  return seconds;
}

// Seconds until curl has exited, and until its files are on the disk.
struct CurlTimes {
  double exited = 0;
  double synced = 0;
};

// Starts the write-back of every file, then waits for each: the files of this run alone, as
// fast as they can be made durable.
bool sync_files(const fs::path& folder) {
  std::vector<int> files;
  bool synced = true;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      synced = false;
      continue;
    }
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    files.push_back(fd);
  }
  for (const int fd : files) {
    synced = ::fsync(fd) == 0 && synced;
    ::close(fd);
  }
  return synced;
}

std::optional<CurlTimes> run_curl(const Photos& set, const fs::path& folder) {
  fs::create_directories(folder);
  const fs::path config = folder.parent_path() / "curl.config";
  {
    std::ofstream out(config);
    for (const lumora::Item& item : set.items) {
      out << "url = \"" << item.full_url << "\"\n";
      out << "output = \"" << (folder / (std::to_string(item.id) + ".jpg")).string() << "\"\n";
    }
  }
  std::vector<std::string> args = {
      "curl",         "--parallel", "--parallel-max", "4", "--silent", "--no-progress-meter",
      "--show-error", "--fail",     "--noproxy",      "*", "--config", config.string()};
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
  CurlTimes times;
  times.exited = std::chrono::duration<double>(Clock::now() - start).count();
  if (!sync_files(folder)) return std::nullopt;
  times.synced = std::chrono::duration<double>(Clock::now() - start).count();
  return times;
}

// Seconds of each side, the two in turn; the ratio of each pair is ours as a share of curl's
// throughput, with its files on the disk and at its exit.
struct Pairs {
  std::vector<double> ours;
  std::vector<double> theirs;
  std::vector<double> theirs_at_exit;
  std::vector<double> percents;
  std::vector<double> percents_at_exit;
};

double median_of(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Spread {
  double min = 0;
  double median = 0;
  double max = 0;
};

Spread spread_of(const std::vector<double>& values) {
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  return {.min = *low, .median = median_of(values), .max = *high};
}

// One side into a fresh folder. The folder of the run before is removed and the disk brought
// to rest first, untimed, so that neither side meets the other's write-back.
template <typename Run>
auto run_side(const Photos& set, const fs::path& root, const char* name, Run run) {
  fs::remove_all(root);
  fs::create_directories(root);
  ::sync();
  const fs::path folder = root / name;
  auto seconds = run(set, folder);
  if (seconds && bytes_in(folder) != set.total_bytes) seconds.reset();
  return seconds;
}

std::size_t pair_count = 15;

void BulkDownloadAgainstCurl(benchmark::State& state) {
  const Photos& set = photos();
  if (!set.service) {
    state.SkipWithError("no loopback port");
    return;
  }
  const fs::path root =
      fs::temp_directory_path() / ("lumora-bulk-bench-" + std::to_string(getpid()));
  Pairs pairs;
  for (auto _ : state) {
    // Untimed, one of each: the first run of a process pays for connections, the allocator's
    // arenas and the pages of both programs.
    if (!run_side(set, root, "lumora", run_lumora) || !run_side(set, root, "curl", run_curl)) {
      state.SkipWithError("a warm-up run failed, or curl is missing");
      break;
    }
    for (std::size_t i = 0; i < pair_count; ++i) {
      // Who goes first alternates, so that neither always follows the other.
      const bool curl_first = i % 2 == 1;
      std::optional<CurlTimes> theirs;
      if (curl_first) theirs = run_side(set, root, "curl", run_curl);
      const std::optional<double> ours = run_side(set, root, "lumora", run_lumora);
      if (!curl_first) theirs = run_side(set, root, "curl", run_curl);
      if (!ours || !theirs) {
        state.SkipWithError(!ours ? "a download failed or is incomplete"
                                  : "curl failed or its files are incomplete");
        break;
      }
      pairs.ours.push_back(*ours);
      pairs.theirs.push_back(theirs->synced);
      pairs.theirs_at_exit.push_back(theirs->exited);
      pairs.percents.push_back(100 * theirs->synced / *ours);
      pairs.percents_at_exit.push_back(100 * theirs->exited / *ours);
    }
    if (!pairs.ours.empty()) state.SetIterationTime(median_of(pairs.ours));
  }
  fs::remove_all(root);
  if (pairs.percents.empty()) return;
  const double megabytes = double(set.total_bytes) / 1e6;
  const double ours = megabytes / median_of(pairs.ours);
  const double theirs = megabytes / median_of(pairs.theirs);
  const double theirs_at_exit = megabytes / median_of(pairs.theirs_at_exit);
  const Spread percent = spread_of(pairs.percents);
  const Spread percent_at_exit = spread_of(pairs.percents_at_exit);
  state.counters["lumora_MB_per_s"] = ours;
  state.counters["curl_MB_per_s"] = theirs;
  state.counters["percent_of_curl"] = percent.median;
  state.counters["percent_min"] = percent.min;
  state.counters["percent_max"] = percent.max;
  state.counters["curl_at_exit_MB_per_s"] = theirs_at_exit;
  state.counters["percent_of_curl_at_exit"] = percent_at_exit.median;
  state.counters["percent_at_exit_min"] = percent_at_exit.min;
  state.counters["percent_at_exit_max"] = percent_at_exit.max;
  state.counters["pairs"] = double(pairs.percents.size());
  std::printf(
      "bulk download of %zu photos, %.0f MB, %zu pairs (medians): lumora %.0f MB/s, curl %.0f "
      "MB/s with its files on the disk, %.0f MB/s at its exit; lumora as %% of curl min / median "
      "/ max: %.1f / %.1f / %.1f on the disk, %.1f / %.1f / %.1f at its exit\n",
      photo_count, megabytes, pairs.percents.size(), ours, theirs, theirs_at_exit, percent.min,
      percent.median, percent.max, percent_at_exit.min, percent_at_exit.median,
      percent_at_exit.max);
  for (std::size_t i = 0; i < pairs.percents.size(); ++i) {
    std::printf(
        "  pair %2zu: lumora %.3f s, curl %.3f s on the disk (%.1f %%), %.3f s at its exit "
        "(%.1f %%)\n",
        i + 1, pairs.ours[i], pairs.theirs[i], pairs.percents[i], pairs.theirs_at_exit[i],
        pairs.percents_at_exit[i]);
  }
}

}  // namespace

BENCHMARK(BulkDownloadAgainstCurl)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

int main(int argc, char** argv) {
  // --pairs=N: how many interleaved pairs are timed.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    if (!arg.starts_with("--pairs=")) continue;
    pair_count = std::max<std::size_t>(1, std::stoul(std::string(arg.substr(8))));
    std::copy(argv + i + 1, argv + argc + 1, argv + i);
    --argc;
    break;
  }
  // Loopback only: a proxy from the environment must not catch these requests.
  setenv("no_proxy", "127.0.0.1,localhost", 1);
  setenv("NO_PROXY", "127.0.0.1,localhost", 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
