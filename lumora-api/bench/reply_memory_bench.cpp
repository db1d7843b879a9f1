// The memory that reading a hostile service reply takes, in the shapes that cost the most: the
// body taken in 16 KiB pieces as the client takes it (within its bound), decoded and parsed
// once, judged by its status and read as its record (an items page, or the user's library). For
// each shape it reports the most heap alive at once (counted by this program's own operator new
// and delete) and the most resident memory, both above what the process held before, and
// whether the reply was read.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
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
  bool (*read)(const lumora::ParsedBody&) = nullptr;  // the reader the client reads it with
};

std::size_t body_size(const Shape& shape) {
  std::size_t size = 0;
  for (const Run& run : shape.runs) size += run.text.size() * run.times;
  return size;
}

std::string item_with_description(std::string_view description) {
  return R"({"id":1,"extension":"jpg","preview_url":"p","full_url":"f","description":")" +
         std::string(description) + R"("})";
}

// The body of a shape whole, to probe the readers with.
std::string text_of(const Shape& shape) {
  std::string text;
  text.reserve(body_size(shape));
  for (const Run& run : shape.runs) {
    for (std::size_t i = 0; i < run.times; ++i) text += run.text;
  }
  return text;
}

// The shape of make(n) for the largest n up to `most` that `read` still accepts: the worst a
// reply of that shape costs, whatever bound stops it.
Shape largest_read(const std::function<Shape(std::size_t)>& make, std::size_t most,
                   const std::function<bool(const lumora::ParsedBody&)>& read) {
  const auto accepted = [&](std::size_t n) { return read(lumora::parse_text(text_of(make(n)))); };
  std::size_t low = 1, high = most;
  if (accepted(high)) return make(high);
  while (high - low > 1) {
    const std::size_t middle = low + (high - low) / 2;
    (accepted(middle) ? low : high) = middle;
  }
  return make(low);
}

bool read_page(const lumora::ParsedBody& body) { return lumora::read_items_page(body).has_value(); }
bool read_library(const lumora::ParsedBody& body) {
  return lumora::read_user_data(body).has_value();
}

// A signed-in user's library of `ids` photo ids of 8 digits, as lists: `collections` of them
// share half, the favourites hold the rest.
std::vector<Run> library_of(std::size_t ids, std::size_t collections) {
  const std::size_t favourites = collections == 0 ? ids : ids / 2;
  const std::size_t each = collections == 0 ? 0 : (ids - favourites) / collections;
  std::vector<Run> runs{{R"({"collections":[)"}};
  for (std::size_t c = 0; c < collections; ++c) {
    runs.push_back({std::string(c == 0 ? "" : ",") + R"({"id":)" + std::to_string(c + 1) +
                    R"(,"title":"Collection","items_flat":[12345678)"});
    runs.push_back({",12345678", each - 1});
    runs.push_back({R"(],"items_count":)" + std::to_string(each) + "}"});
  }
  runs.push_back({R"(],"favorites":[12345678)"});
  runs.push_back({",12345678", favourites - 1});
  runs.push_back({R"(],"favorites_count":)" + std::to_string(favourites) + "}"});
  return runs;
}

std::vector<Shape> shapes() {
  using lumora::max_reply_body_bytes;
  // 126 arrays inside the root object and "pad": as deep as the reader goes.
  const std::size_t depth = lumora::json::max_depth - 2;
  const std::string nest = std::string(depth, '[') + std::string(depth, ']');
  const std::string strings_4k(4096, 'x');
  const std::string invalid_4k(4096, '\xFF');  // each byte becomes U+FFFD, three bytes
  const auto items_to_the_bound = [&](std::string_view description, std::size_t left) {
    const std::string item = item_with_description(description) + ",";
    return Run{item, (left - 64) / item.size()};
  };
  const std::size_t just_under_the_bound = max_reply_body_bytes - 16;

  std::vector<Shape> all;
  all.push_back(largest_read(
      [](std::size_t n) {
        return Shape{"small values read to the end",
                     {{R"({"items":[],"pad":[0)"}, {",0", n - 1}, {"]}"}},
                     read_page};
      },
      max_reply_body_bytes / 2, read_page));
  all.push_back(largest_read(
      [](std::size_t n) {
        return Shape{"small members read to the end",
                     {{R"({"items":[],"pad":{"":0)"}, {R"(,"":0)", n - 1}, {"}}"}},
                     read_page};
      },
      max_reply_body_bytes / 5, read_page));
  all.push_back(largest_read(
      [&](std::size_t n) {
        return Shape{"deep nesting read to the end",
                     {{R"({"items":[],"pad":[)" + nest}, {"," + nest, n - 1}, {"]}"}},
                     read_page};
      },
      max_reply_body_bytes / (nest.size() + 1), read_page));
  // Items with only the members they need, each a record beside the document.
  const std::string small_item = R"({"id":1,"extension":"","preview_url":"","full_url":""})";
  all.push_back(largest_read(
      [&](std::size_t n) {
        return Shape{"small items read to the end",
                     {{R"({"items":[)" + small_item}, {"," + small_item, n - 1}, {"]}"}},
                     read_page};
      },
      max_reply_body_bytes / (small_item.size() + 1), read_page));
  all.push_back({"8 MB of small values just under the byte bound",
                 {{R"({"items":[],"pad":[0)"}, {",0", (just_under_the_bound - 24) / 2}, {"]}"}},
                 read_page});
  all.push_back(
      {"8 MB of small members just under the byte bound",
       {{R"({"items":[],"pad":{"":0)"}, {R"(,"":0)", (just_under_the_bound - 28) / 5}, {"}}"}},
       read_page});
  // The issue's own: 250 MiB of 4 KiB strings in a member nobody reads.
  all.push_back({"250 MiB of 4 KiB strings",
                 {{R"({"items":[],"pad":[")" + strings_4k},
                  {R"(",")" + strings_4k, (std::size_t{250} << 20) / 4099 - 1},
                  {R"("]})"}},
                 read_page});
  // Strings that the page's records copy, up to the bound.
  Shape strings{"4 KiB descriptions to the bound", {{R"({"items":[)"}}, read_page};
  strings.runs.push_back(items_to_the_bound(strings_4k, max_reply_body_bytes));
  strings.runs.push_back({item_with_description("") + "]}"});
  all.push_back(std::move(strings));
  Shape invalid{"4 KiB descriptions of invalid bytes to the bound", {{R"({"items":[)"}}, read_page};
  invalid.runs.push_back(items_to_the_bound(invalid_4k, max_reply_body_bytes));
  invalid.runs.push_back({item_with_description("") + "]}"});
  all.push_back(std::move(invalid));
  // Both bounds at once: as many small members as the document takes beside invalid
  // descriptions to the bound.
  all.push_back(largest_read(
      [&](std::size_t members) {
        const Run items = items_to_the_bound(invalid_4k, max_reply_body_bytes - 5 * members - 32);
        return Shape{"small members, then invalid descriptions to the bound",
                     {{R"({"pad":{"":0)"},
                      {R"(,"":0)", members - 1},
                      {R"(},"items":[)"},
                      items,
                      {item_with_description("") + "]}"}},
                     read_page};
      },
      max_reply_body_bytes / 10, read_page));
  // A real user's library, read as the start reads it.
  all.push_back({"a library of 250,000 ids", library_of(250'000, 10), read_library});
  all.push_back({"a collection of 500,000 ids", library_of(500'000, 1), read_library});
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
// judged by its status, then read as its record.
bool read_as_the_client_does(const Shape& shape, const std::vector<std::string>& blocks) {
  lumora::net::BoundedBody sink(lumora::max_reply_body_bytes);
  (void)sink.on_head(lumora::net::ResponseHead{.status = 200, .headers = {}});
  send_body(shape, blocks, [&](std::string_view piece) { return sink.on_data(piece).has_value(); });
  const lumora::ParsedBody body = lumora::parse_body(std::move(sink).body());
  if (!lumora::check_response(200, body)) return false;
  return shape.read(body);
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
