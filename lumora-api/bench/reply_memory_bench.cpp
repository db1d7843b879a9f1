// The memory that reading a hostile service reply takes, in the shapes that cost the most: the
// body taken in 16 KiB pieces as the client takes it (within its bound), decoded and parsed
// once, judged by its status and read as an items page. For each shape it reports the most heap
// alive at once (counted by this program's own operator new and delete) and the most resident
// memory, both above what the process held before, and whether the page was accepted.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "lumora/api/client/api_client.hpp"
#include "lumora/api/client/replies.hpp"
#include "lumora/api/json/reader.hpp"
#include "lumora/api/net/bounded_body.hpp"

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

constexpr std::size_t piece_bytes = std::size_t{16} << 10;  // what curl hands over at once
constexpr double mebibyte = 1 << 20;

// A body as runs of one text repeated, so that a body of any size is made piece by piece.
struct Run {
  std::string text;
  std::size_t times = 1;
};

struct Shape {
  const char* name;
  std::vector<Run> runs;
};

std::size_t body_size(const Shape& shape) {
  std::size_t size = 0;
  for (const Run& run : shape.runs) size += run.text.size() * run.times;
  return size;
}

// The values a reply of `items` holds besides `pad`: the root, "items" and each item's object
// and its members.
constexpr std::size_t values_per_item = 6;

std::string item_with_description(std::string_view description) {
  return R"({"id":1,"extension":"jpg","preview_url":"p","full_url":"f","description":")" +
         std::string(description) + R"("})";
}

std::vector<Shape> shapes() {
  using lumora::max_reply_body_bytes;
  using lumora::max_reply_values;
  const std::size_t at_budget = max_reply_values - 3;  // the root, "items" and "pad"
  // 126 arrays inside the root object and "pad": as deep as the reader goes.
  const std::size_t depth = lumora::json::max_depth - 2;
  const std::string nest = std::string(depth, '[') + std::string(depth, ']');
  const std::string strings_4k(4096, 'x');
  const std::string invalid_4k(4096, '\xFF');  // each byte becomes U+FFFD, three bytes
  const auto items_to_the_bound = [&](std::string_view description, std::size_t left) {
    const std::string item = item_with_description(description) + ",";
    return Run{item, (left - 64) / item.size()};
  };

  std::vector<Shape> all;
  all.push_back({"small values read to the end",
                 {{R"({"items":[],"pad":[0)"}, {",0", at_budget - 1}, {"]}"}}});
  all.push_back({"small members read to the end",
                 {{R"({"items":[],"pad":{"":0)"}, {R"(,"":0)", at_budget - 1}, {"}}"}}});
  all.push_back({"deep nesting read to the end",
                 {{R"({"items":[],"pad":[)" + nest}, {"," + nest, at_budget / depth - 1}, {"]}"}}});
  // The issue's own: 250 MiB of 4 KiB strings in a member nobody reads.
  all.push_back({"250 MiB of 4 KiB strings",
                 {{R"({"items":[],"pad":[")" + strings_4k},
                  {R"(",")" + strings_4k, (std::size_t{250} << 20) / 4099 - 1},
                  {R"("]})"}}});
  // Strings that the page's records copy, up to the bound.
  Shape strings{"4 KiB descriptions to the bound", {{R"({"items":[)"}}};
  strings.runs.push_back(items_to_the_bound(strings_4k, max_reply_body_bytes));
  strings.runs.push_back({item_with_description("") + "]}"});
  all.push_back(std::move(strings));
  Shape invalid{"4 KiB descriptions of invalid bytes to the bound", {{R"({"items":[)"}}};
  invalid.runs.push_back(items_to_the_bound(invalid_4k, max_reply_body_bytes));
  invalid.runs.push_back({item_with_description("") + "]}"});
  all.push_back(std::move(invalid));
  // Both bounds at once: small members up to the budget, invalid descriptions to the bound.
  const Run items = items_to_the_bound(invalid_4k, max_reply_body_bytes - 5 * at_budget);
  const std::size_t members = at_budget - 1 - values_per_item * (items.times + 1);
  all.push_back({"small members, then invalid descriptions to the bound",
                 {{R"({"pad":{"":0)"},
                  {R"(,"":0)", members - 1},
                  {R"(},"items":[)"},
                  items,
                  {item_with_description("") + "]}"}}});
  return all;
}

// Each run's text repeated into about one piece, made before the count starts.
std::vector<std::string> blocks_of(const Shape& shape) {
  std::vector<std::string> blocks;
  for (const Run& run : shape.runs) {
    std::string block;
    for (std::size_t i = 0; i < run.times && block.size() < piece_bytes; ++i) block += run.text;
    blocks.push_back(std::move(block));
  }
  return blocks;
}

// The body of `shape` to `take` in pieces of at most one block, until it refuses one.
template <typename Take>
void send_body(const Shape& shape, const std::vector<std::string>& blocks, Take take) {
  for (std::size_t r = 0; r < shape.runs.size(); ++r) {
    const Run& run = shape.runs[r];
    const std::size_t per_block = blocks[r].size() / run.text.size();
    for (std::size_t sent = 0; sent < run.times; sent += per_block) {
      const std::size_t count = std::min(per_block, run.times - sent);
      if (!take(std::string_view(blocks[r]).substr(0, count * run.text.size()))) return;
    }
  }
}

// The reply as the service client reads one: the body collected within the bound, parsed once,
// judged by its status, then read as the record.
bool read_as_the_client_does(const Shape& shape, const std::vector<std::string>& blocks) {
  lumora::net::BoundedBody sink(lumora::max_reply_body_bytes);
  (void)sink.on_head(lumora::net::ResponseHead{.status = 200, .headers = {}});
  send_body(shape, blocks, [&](std::string_view piece) { return sink.on_data(piece).has_value(); });
  const lumora::ParsedBody body = lumora::parse_body(std::move(sink).body());
  if (!lumora::check_response(200, body)) return false;
  const auto page = lumora::read_items_page(body);
  benchmark::DoNotOptimize(page);
  return page.has_value();
}

// VmHWM or VmRSS of this process, in bytes.
std::int64_t status_bytes(std::string_view key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(key)) return std::atoll(line.c_str() + key.size() + 1) * 1024;
  }
  return 0;
}

void reset_resident_peak() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_HostileReply(benchmark::State& state, const Shape& shape) {
  const std::vector<std::string> blocks = blocks_of(shape);
  bool accepted = false;
  double heap = 0, resident = 0;
  for (auto _ : state) {
    reset_resident_peak();
    const std::int64_t resident_before = status_bytes("VmRSS:");
    const std::int64_t before = live_bytes.load();
    peak_bytes = before;
    accepted = read_as_the_client_does(shape, blocks);
    heap = static_cast<double>(peak_bytes.load() - before) / mebibyte;
    resident = static_cast<double>(status_bytes("VmHWM:") - resident_before) / mebibyte;
  }
  state.counters["peak_heap_MiB"] = heap;
  state.counters["peak_resident_MiB"] = resident;
  state.counters["body_MiB"] = static_cast<double>(body_size(shape)) / mebibyte;
  state.counters["accepted"] = accepted ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  static const std::vector<Shape> all = shapes();
  for (const Shape& shape : all) {
    benchmark::RegisterBenchmark((std::string("BM_HostileReply/") + shape.name).c_str(),
                                 BM_HostileReply, std::cref(shape))
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
