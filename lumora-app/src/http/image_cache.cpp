#include "lumora/app/http/image_cache.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <tuple>
#include <vector>

#include "lumora/app/http/caching_http_client.hpp"
#include "lumora/core/files/leftovers.hpp"

namespace lumora::app::http {
namespace {

std::uint64_t rotate_left(std::uint64_t value, int bits) {
  return (value << bits) | (value >> (64 - bits));
}

// SipHash-1-3 with both keys zero; the names of files already on disk depend on it.
class SipHash13 {
 public:
  void write(std::string_view bytes) {
    for (const char c : bytes) write_byte(static_cast<unsigned char>(c));
  }
  void write_byte(unsigned char byte) {
    tail_ |= std::uint64_t{byte} << (8 * (length_ % 8));
    ++length_;
    if (length_ % 8 == 0) {
      compress(tail_);
      tail_ = 0;
    }
  }
  std::uint64_t finish() {
    compress(tail_ | (length_ << 56));
    v2_ ^= 0xff;
    round();
    round();
    round();
    return v0_ ^ v1_ ^ v2_ ^ v3_;
  }

 private:
  void compress(std::uint64_t word) {
    v3_ ^= word;
    round();
    v0_ ^= word;
  }
  void round() {
    v0_ += v1_;
    v1_ = rotate_left(v1_, 13);
    v1_ ^= v0_;
    v0_ = rotate_left(v0_, 32);
    v2_ += v3_;
    v3_ = rotate_left(v3_, 16);
    v3_ ^= v2_;
    v0_ += v3_;
    v3_ = rotate_left(v3_, 21);
    v3_ ^= v0_;
    v2_ += v1_;
    v1_ = rotate_left(v1_, 17);
    v1_ ^= v2_;
    v2_ = rotate_left(v2_, 32);
  }

  std::uint64_t v0_ = 0x736f6d6570736575;
  std::uint64_t v1_ = 0x646f72616e646f6d;
  std::uint64_t v2_ = 0x6c7967656e657261;
  std::uint64_t v3_ = 0x7465646279746573;
  std::uint64_t tail_ = 0;
  std::uint64_t length_ = 0;
};

// The whole file, or none when it cannot be read, is empty or passes the bound. A link at
// the name would serve the bytes of any file it points to, and a FIFO or device would block
// the reading thread: the name is opened without following links and without blocking, and
// only a regular file is read.
std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> bytes;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
      static_cast<std::uint64_t>(info.st_size) <= max_image_body) {
    std::string content;
    // One byte beyond the expected size shows a file that grew meanwhile.
    content.resize(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t filled = 0;
    bool failed = false;
    for (;;) {
      if (filled == content.size()) {
        if (content.size() > max_image_body) {
          failed = true;
          break;
        }
        content.resize(std::min(content.size() * 2, max_image_body + 1));
      }
      const ssize_t got = ::read(fd, content.data() + filled, content.size() - filled);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        failed = true;
        break;
      }
      if (got == 0) break;
      filled += static_cast<std::size_t>(got);
    }
    if (!failed && filled > 0 && filled <= max_image_body) {
      content.resize(filled);
      bytes = std::move(content);
    }
  }
  ::close(fd);
  return bytes;
}

bool is_partial_name(std::string_view name) { return name.ends_with(".part"); }

// Oldest first; the size and the name break ties, so that the order is the same every time.
bool trimmed_before(const files::FolderFile& a, const files::FolderFile& b) {
  return std::tie(a.modified_ns, a.size, a.name) < std::tie(b.modified_ns, b.size, b.name);
}

struct FolderSlot {
  std::mutex mutex;
  CacheFolder folder;
};

FolderSlot& folder_slot() {
  static FolderSlot* const slot = new FolderSlot();  // never destroyed: read until exit
  return *slot;
}

}  // namespace

std::filesystem::path cache_file_path(const std::filesystem::path& folder, std::string_view url) {
  SipHash13 hash;
  hash.write(url);
  hash.write_byte(0xff);
  return folder / fmt::format("{:016x}-{:x}", hash.finish(), url.size());
}

net::Task<std::optional<std::string>> read_cached_bytes(std::filesystem::path folder,
                                                        std::string url) {
  std::filesystem::path path = cache_file_path(folder, url);
  // Named, not built inside the co_await: GCC 12 destroys such a temporary twice.
  auto read = [path = std::move(path)] { return read_whole_file(path); };
  std::optional<std::string> bytes = co_await net::run_blocking(std::move(read));
  co_return bytes;
}

net::Task<void> start_cache_pruning(CacheFolder folder, std::int64_t run_started_ns) {
  if (!folder) co_return;
  std::filesystem::path path = *folder;
  // No try block around the await: GCC 12 destroys the awaited job twice there in optimised
  // builds. A trim that throws only ends this task; the cache stays larger until next start.
  auto prune = [path = std::move(path), run_started_ns] {
    try {
      prune_image_cache(path, cache_upper_limit, cache_lower_limit, run_started_ns);
    } catch (...) {
    }
  };
  co_await net::run_blocking(std::move(prune));
}

void prune_image_cache(const std::filesystem::path& folder, std::uint64_t upper,
                       std::uint64_t lower, std::optional<std::int64_t> partial_before_ns) {
  // A folder that is itself a link would point the trim's deletions somewhere else.
  const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder_fd < 0) return;
  std::vector<files::FolderFile> records = files::list_regular_files(folder_fd);
  if (partial_before_ns) {
    // A writer killed half-way never renames its partial file; one that is still writing
    // and loses its file only misses the cache.
    files::remove_leftovers(folder_fd, records, is_partial_name, *partial_before_ns);
  }
  std::uint64_t total = 0;
  for (const files::FolderFile& record : records) total += record.size;
  if (total > upper) {
    std::sort(records.begin(), records.end(), trimmed_before);
    for (const files::FolderFile& record : records) {
      if (total <= lower) break;
      // A file that cannot be deleted keeps its size in the sum; the next one is tried.
      if (::unlinkat(folder_fd, record.name.c_str(), 0) == 0) total -= record.size;
    }
  }
  ::close(folder_fd);
}

CacheFolder image_cache_folder() {
  FolderSlot& slot = folder_slot();
  std::lock_guard lock(slot.mutex);
  return slot.folder;
}

bool set_image_cache_folder(CacheFolder folder) {
  FolderSlot& slot = folder_slot();
  std::lock_guard lock(slot.mutex);
  if (slot.folder || !folder) return false;
  slot.folder = std::move(folder);
  return true;
}

}  // namespace lumora::app::http
