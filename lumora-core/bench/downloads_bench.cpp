// A bulk download of 100 photos of 2 to 5 MB from the loopback fake service: download_items
// against curl's own parallel mode (--parallel-max 4) fetching the same files into the same
// file system in the same run. Reports both throughputs and their ratio.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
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

std::optional<double> run_curl(const Photos& set, const fs::path& folder) {
  fs::create_directories(folder);
  const fs::path config = folder.parent_path() / "curl.config";
  {
    std::ofstream out(config);
    for (const lumora::Item& item : set.items) {
      out << "url = \"" << item.full_url << "\"\n";
      out << "output = \"" << (folder / (std::to_string(item.id) + ".jpg")).string() << "\"\n";
    }
  }
  std::vector<std::string> args = {"curl",     "--parallel",   "--parallel-max", "4",
                                   "--silent", "--show-error", "--fail",         "--noproxy",
                                   "*",        "--config",     config.string()};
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

void BulkDownloadAgainstCurl(benchmark::State& state) {
  const Photos& set = photos();
  if (!set.service) {
    state.SkipWithError("no loopback port");
    return;
  }
  const fs::path root =
      fs::temp_directory_path() / ("lumora-bulk-bench-" + std::to_string(getpid()));
  double lumora_seconds = 0;
  double curl_seconds = 0;
  bool curl_first = false;
  for (auto _ : state) {
    fs::remove_all(root);
    fs::create_directories(root);
    std::optional<double> ours;
    std::optional<double> theirs;
    // Alternate who goes first, so that neither always meets the other's write-back.
    if (curl_first) theirs = run_curl(set, root / "curl");
    ours = run_lumora(set, root / "lumora");
    if (!curl_first) theirs = run_curl(set, root / "curl");
    curl_first = !curl_first;
    if (!ours || !theirs) {
      state.SkipWithError(!ours ? "a download failed" : "curl failed or is missing");
      break;
    }
    if (bytes_in(root / "lumora") != set.total_bytes ||
        bytes_in(root / "curl") != set.total_bytes) {
      state.SkipWithError("the files are not complete");
      break;
    }
    state.SetIterationTime(*ours);
    lumora_seconds += *ours;
    curl_seconds += *theirs;
  }
  fs::remove_all(root);
  const double megabytes = double(set.total_bytes) * double(state.iterations()) / 1e6;
  const double ours = lumora_seconds > 0 ? megabytes / lumora_seconds : 0;
  const double theirs = curl_seconds > 0 ? megabytes / curl_seconds : 0;
  state.counters["lumora_MB_per_s"] = ours;
  state.counters["curl_MB_per_s"] = theirs;
  state.counters["percent_of_curl"] = theirs > 0 ? 100 * ours / theirs : 0;
  std::printf("bulk download of %zu photos, %.0f MB: lumora %.0f MB/s, curl %.0f MB/s (%.1f %%)\n",
              photo_count, double(set.total_bytes) / 1e6, ours, theirs,
              theirs > 0 ? 100 * ours / theirs : 0);
}

}  // namespace

BENCHMARK(BulkDownloadAgainstCurl)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(6);

int main(int argc, char** argv) {
  // Loopback only: a proxy from the environment must not catch these requests.
  setenv("no_proxy", "127.0.0.1,localhost", 1);
  setenv("NO_PROXY", "127.0.0.1,localhost", 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
