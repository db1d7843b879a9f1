// The image client's cache hit against a plain read of the same file, and a miss against the
// loopback fake service.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fake_service/fake_service.hpp"
#include "lumora/app/http/caching_http_client.hpp"

namespace {

using namespace lumora;
using namespace lumora::app::http;

// Times reading one file of a given size in four ways: with plain system calls, with the same
// calls on the runtime's blocking pool, through the caching fetch with the file already in place,
// and through the fetch when it must go to a loopback service. The first three share a fixture
// that writes the file where the cache looks for that URL, so their differences show what the pool
// hop and the cache add. Asynchronous work is driven from the benchmark thread by a blocking wait.
std::string read_plainly(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  ::fstat(fd, &info);
  std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t filled = 0;
  // A read may return less than was asked, so it goes on from the bytes already filled. End of
  // file or an error ends it early, and the string keeps its full length with zeros at the tail.
  while (filled < bytes.size()) {
    const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    if (got <= 0) break;
    filled += static_cast<std::size_t>(got);
  }
  ::close(fd);
  return bytes;
}

struct CacheFixture {
  explicit CacheFixture(std::size_t size) {
    // mkdtemp writes the chosen name over the X's, so the pattern must be a mutable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "lumora-bench-XXXXXX").string();
    folder = ::mkdtemp(pattern.data());
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // benchmark opens it.
    std::ofstream(cache_file_path(folder, url), std::ios::binary) << std::string(size, 'c');
  }
  ~CacheFixture() { std::filesystem::remove_all(folder); }
  std::filesystem::path folder;
  std::string url = "http://127.0.0.1:9/images/preview/1.jpg";  // never reached
};

template <typename T>
T wait(net::Task<T> task) {
  auto outcome = net::network_runtime().spawn(std::move(task)).wait_for(std::chrono::seconds(20));
  // The outcome has two layers, the wait's and the task's. Both must hold a value before the
  // double dereference below, and a failure ends the run instead of being timed.
  if (!outcome || !*outcome) std::abort();
  return std::move(**outcome);
}

void PlainRead(benchmark::State& state) {
  CacheFixture fixture(static_cast<std::size_t>(state.range(0)));
  const std::filesystem::path path = cache_file_path(fixture.folder, fixture.url);
  for (auto _ : state) benchmark::DoNotOptimize(read_plainly(path));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// The same read as a job on the runtime's blocking pool, awaited from a task: the hop that
// every file operation of the runtime takes.
net::Task<std::string> read_on_pool(std::filesystem::path path) {
  auto read = [path = std::move(path)] { return read_plainly(path); };
  std::string bytes = co_await net::run_blocking(std::move(read));
  co_return bytes;
}

void PlainReadOnTheRuntime(benchmark::State& state) {
  CacheFixture fixture(static_cast<std::size_t>(state.range(0)));
  const std::filesystem::path path = cache_file_path(fixture.folder, fixture.url);
  for (auto _ : state) benchmark::DoNotOptimize(wait(read_on_pool(path)));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void CacheHit(benchmark::State& state) {
  CacheFixture fixture(static_cast<std::size_t>(state.range(0)));
  const auto folder = std::make_shared<const std::filesystem::path>(fixture.folder);
  for (auto _ : state) {
    FetchJob job{.url = fixture.url, .cache_folder = folder, .cacheable = true};
    auto reply = wait(fetch_with_cache(std::move(job)));
    // The size check proves the whole file was served: at 64 << 10 the body must hold 65536 bytes.
    if (!reply || reply->body.size() != std::size_t(state.range(0))) std::abort();
    benchmark::DoNotOptimize(reply);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void CacheMiss(benchmark::State& state) {
  auto service = fake_service::FakeService::start({.threads = 4, .requests_per_connection = 100});
  if (!service) std::abort();
  service->route("GET", "/photo.jpg",
                 fake_service::Reply{.content_type = "image/jpeg",
                                     .body = std::string(std::size_t(state.range(0)), 'p')});
  auto http = net::HttpClient::build("bench/1.0");
  // Only the temporary folder matters here; the one-byte file belongs to a URL that is not
  // fetched.
  CacheFixture fixture(1);
  const auto folder = std::make_shared<const std::filesystem::path>(fixture.folder);
  std::uint64_t round = 0;
  for (auto _ : state) {
    // A fresh URL each round: every fetch misses, goes out and writes its file.
    FetchJob job{.url = service->base_url() + "/photo.jpg?n=" + std::to_string(round++),
                 .http = *http,
                 .cache_folder = folder,
                 .cacheable = true};
    auto reply = wait(fetch_with_cache(std::move(job)));
    if (!reply || reply->status != 200) std::abort();
    benchmark::DoNotOptimize(reply);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// Wall time is used because the runtime's threads do part of the work, which the benchmark
// thread's CPU time would leave out.
BENCHMARK(PlainRead)->Arg(64 << 10)->Arg(256 << 10)->Arg(1 << 20)->UseRealTime();
BENCHMARK(PlainReadOnTheRuntime)->Arg(64 << 10)->Arg(256 << 10)->Arg(1 << 20)->UseRealTime();
BENCHMARK(CacheHit)->Arg(64 << 10)->Arg(256 << 10)->Arg(1 << 20)->UseRealTime();
BENCHMARK(CacheMiss)->Arg(256 << 10)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
