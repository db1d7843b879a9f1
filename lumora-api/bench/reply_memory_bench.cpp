// The memory that reading a hostile reply takes: a 10 MiB items page whose unknown member holds
// small values, read as the client reads every reply (the lossy decode, the strict parse, the
// record reader). Reports the most heap bytes alive at once during the read per body byte,
// counted by this program's own operator new and delete.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

#include "lumora/api/client/replies.hpp"

namespace {

std::atomic<std::int64_t> live_bytes = 0;
std::atomic<std::int64_t> peak_bytes = 0;

void count_allocated(void* pointer) {
  const auto now = live_bytes += static_cast<std::int64_t>(malloc_usable_size(pointer));
  std::int64_t peak = peak_bytes.load(std::memory_order_relaxed);
  while (now > peak && !peak_bytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}

}  // namespace

// Not inlined: GCC would take the free() of an inlined delete for a mismatch with new.
[[gnu::noinline]] void* operator new(std::size_t size) {
  void* pointer = std::malloc(std::max<std::size_t>(size, 1));
  if (pointer == nullptr) throw std::bad_alloc();
  count_allocated(pointer);
  return pointer;
}

[[gnu::noinline]] void operator delete(void* pointer) noexcept {
  if (pointer == nullptr) return;
  live_bytes -= static_cast<std::int64_t>(malloc_usable_size(pointer));
  std::free(pointer);
}

[[gnu::noinline]] void operator delete(void* pointer, std::size_t) noexcept {
  operator delete(pointer);
}

namespace {

constexpr std::size_t body_size = std::size_t{10} << 20;

// {"items":[],"pad":[0,0,...]}: two body bytes a value, the smallest a value takes.
std::string hostile_reply() {
  std::string body = R"({"items":[],"pad":[0)";
  body.reserve(body_size);
  while (body.size() + 4 < body_size) body += ",0";
  return body + "]}";
}

void BM_PeakMemoryReadingAHostileReply(benchmark::State& state) {
  const std::string body = hostile_reply();
  double per_body_byte = 0;
  for (auto _ : state) {
    const std::int64_t before = live_bytes.load();
    peak_bytes = before;
    {
      auto page = lumora::read_items_page(lumora::parse_body(body));
      benchmark::DoNotOptimize(page);
    }
    per_body_byte = static_cast<double>(peak_bytes.load() - before) / body.size();
  }
  state.counters["bytes_per_body_byte"] = per_body_byte;
  state.counters["body_MiB"] = static_cast<double>(body.size()) / (1 << 20);
}
BENCHMARK(BM_PeakMemoryReadingAHostileReply)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
