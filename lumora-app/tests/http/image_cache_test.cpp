/*
 * Checks how cached images are named, read back and trimmed, using real files in temporary
 * folders. Names are compared with a SipHash written out here, which is first checked against a
 * known vector. The read tests put something at the path that cache_file_path gives and expect
 * either its bytes or an empty optional, which stands for a miss. The prune tests create sparse
 * files with chosen sizes and times, prune, and compare the whole folder listing, so a file
 * wrongly deleted and a file wrongly kept both fail. Because the times are set explicitly, the
 * deletion order does not depend on how fast the files are made.
 */
#include "lumora/app/http/image_cache.hpp"

#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>

#include <array>
#include <cstring>
#include <vector>

#include "http/http_test_support.hpp"
#include "lumora/app/http/caching_http_client.hpp"

namespace lumora::app::http {
namespace {

using testing::listing;
using testing::make_sparse_file;
using testing::mib;
using testing::TempFolder;
using testing::write_bytes;

// SipHash as its authors describe it, with the rounds and keys as parameters, so that the
// implementation can itself be checked against their published 2-4 vector.
std::uint64_t reference_siphash(const std::vector<std::uint8_t>& message, int c_rounds,
                                int d_rounds, std::uint64_t k0, std::uint64_t k1) {
  // The shift count must lie between 1 and 63, since shifting a 64-bit value by 64 is undefined;
  // the rounds use 13 to 32.
  auto rotl = [](std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); };
  std::uint64_t v[4] = {k0 ^ 0x736f6d6570736575ull, k1 ^ 0x646f72616e646f6dull,
                        k0 ^ 0x6c7967656e657261ull, k1 ^ 0x7465646279746573ull};
  // The order matters: the comma operator runs each line from left to right, so v[1] is mixed with
  // the new v[0] before v[0] is itself rotated.
  auto sipround = [&] {
    v[0] += v[1], v[1] = rotl(v[1], 13), v[1] ^= v[0], v[0] = rotl(v[0], 32);
    v[2] += v[3], v[3] = rotl(v[3], 16), v[3] ^= v[2];
    v[0] += v[3], v[3] = rotl(v[3], 21), v[3] ^= v[0];
    v[2] += v[1], v[1] = rotl(v[1], 17), v[1] ^= v[2], v[2] = rotl(v[2], 32);
  };
  // Rounds down to whole 8-byte words: a 15-byte message gives 8 and leaves 7 bytes for the last
  // word.
  const std::size_t full = message.size() - message.size() % 8;
  for (std::size_t i = 0; i < full; i += 8) {
    std::uint64_t m = 0;
    // Goes from the highest byte down, so message[i] ends up in the lowest bits whatever the byte
    // order of the machine.
    for (int k = 7; k >= 0; --k) m = (m << 8) | message[i + k];
    v[3] ^= m;
    for (int r = 0; r < c_rounds; ++r) sipround();
    v[0] ^= m;
  }
  // The last word carries the length in its top byte and the 0 to 7 leftover bytes below it. It is
  // mixed in even when nothing is left over. For "abc" followed by 0xFF the length is 4 and the
  // word is 0x04000000ff636261.
  std::uint64_t b = std::uint64_t(message.size()) << 56;
  for (std::size_t i = full; i < message.size(); ++i)
    b |= std::uint64_t(message[i]) << (8 * (i - full));
  v[3] ^= b;
  for (int r = 0; r < c_rounds; ++r) sipround();
  v[0] ^= b;
  v[2] ^= 0xff;
  for (int r = 0; r < d_rounds; ++r) sipround();
  return v[0] ^ v[1] ^ v[2] ^ v[3];
}

// The 0xFF byte is hashed but not counted: "abc" hashes four bytes, yet its name ends in "-3". The
// hash is padded to 16 digits, so the longest possible name, 16 + 1 + 16 characters and the final
// NUL, fits the buffer.
std::string expected_name(std::string_view url) {
  std::vector<std::uint8_t> message(url.begin(), url.end());
  message.push_back(0xff);
  char name[64];
  std::snprintf(name, sizeof name, "%016llx-%zx",
                static_cast<unsigned long long>(reference_siphash(message, 1, 3, 0, 0)),
                url.size());
  return name;
}

// Fifteen bytes exercise both the full-word loop and a seven-byte tail. With the helper proven
// here, a mismatch in the next test points to the naming code rather than to the helper.
TEST(CacheFilePath, ReferenceImplementationMatchesThePublishedVector) {
  std::vector<std::uint8_t> message(15);
  for (std::size_t i = 0; i < message.size(); ++i) message[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(reference_siphash(message, 2, 4, 0x0706050403020100ull, 0x0f0e0d0c0b0a0908ull),
            0xa129ca6149be45e5ull);
}

TEST(CacheFilePath, NamesAreTheHashAndTheByteLengthOfTheUrl) {
  const std::string long_url =
      "https://images.example/photos/" + std::string(4000, 'q') + ".jpg?w=1200&h=800";
  struct Row {
    const char* name;
    std::string url;
    std::string suffix;  // "-" and the byte length in hexadecimal
  };
  // The suffixes are worked out by hand: the multibyte URL has 34 characters but 37 bytes, which
  // is 25 in hexadecimal, and the long one has 30 + 4000 + 17 = 4047 bytes, which is fcf.
  const Row rows[] = {
      {"three letters", "abc", "-3"},
      {"empty text", "", "-0"},
      {"multibyte characters count in bytes",
       "https://bilder.example/\xc3\xa4pfel/\xe6\x97\xa5.jpg", "-25"},
      {"long URL", long_url, "-fcf"},
      {"seven bytes, the 0xFF ends the first word", "abcdefg", "-7"},
  };
  const std::filesystem::path folder = "/cache/images";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::filesystem::path path = cache_file_path(folder, row.url);
    EXPECT_EQ(path.parent_path(), folder);
    EXPECT_EQ(path.filename().string(), expected_name(row.url));
    EXPECT_TRUE(path.filename().string().ends_with(row.suffix)) << path;
    // Requires exactly 16 characters before the suffix, so a hash printed without its leading
    // zeros would fail.
    EXPECT_EQ(path.filename().string().size(), 16 + row.suffix.size());
  }
  // A literal name catches a mistake that the helper and the implementation might share, and any
  // change that would stop files already in a cache from being found.
  EXPECT_EQ(cache_file_path(folder, "abc"), folder / "ef09e0f4895a251d-3");
}

TEST(ReadCachedBytes, GivesTheBytesOfANonEmptyFileOnly) {
  TempFolder folder;
  const std::string url = "http://127.0.0.1/a.jpg";
  struct Row {
    const char* name;
    // Puts one kind of entry at the exact path that the read will look up.
    std::function<void(const std::filesystem::path&)> prepare;
    std::optional<std::string> expected;
  };
  const Row rows[] = {
      {"missing", [](const std::filesystem::path&) {}, std::nullopt},
      {"empty", [](const std::filesystem::path& p) { write_bytes(p, ""); }, std::nullopt},
      {"a folder of that name", [](const std::filesystem::path& p) { create_directory(p); },
       std::nullopt},
      {"larger than an image may be",
       [](const std::filesystem::path& p) { make_sparse_file(p, max_image_body + 1, 1000); },
       std::nullopt},
      {"bytes with NUL and 0xFF",
       [](const std::filesystem::path& p) {
         // The length is given because the text begins with NUL; without it the string would end
         // up empty.
         write_bytes(p, {"\0\xff\x01z", 4});
       },
       std::string("\0\xff\x01z", 4)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::filesystem::path path = cache_file_path(folder.path(), url);
    // All rows use the same URL and therefore the same path, so whatever the previous row left,
    // file or folder, has to go first.
    std::filesystem::remove_all(path);
    row.prepare(path);
    auto bytes = testing::run_task(read_cached_bytes(folder.path(), url));
    // The outer value says that the task finished, the inner optional whether there was a hit. A
    // miss is thus a normal result and not an error.
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(*bytes, row.expected);
  }
  auto elsewhere = testing::run_task(read_cached_bytes(folder / "no-such-folder", url));
  ASSERT_TRUE(elsewhere.has_value());
  EXPECT_EQ(*elsewhere, std::nullopt);
}

TEST(ReadCachedBytes, ALinkOrAFifoAtTheNameIsAMiss) {
  TempFolder outside;
  write_bytes(outside / "secret", "private bytes");
  TempFolder folder;
  const std::string url = "http://127.0.0.1/a.jpg";
  const std::filesystem::path path = cache_file_path(folder.path(), url);

  create_symlink(outside / "secret", path);
  auto linked = testing::run_task(read_cached_bytes(folder.path(), url));
  ASSERT_TRUE(linked.has_value());
  EXPECT_EQ(*linked, std::nullopt) << "a link is not followed";
  // mkfifo fails if the name already exists, so the link has to be removed first.
  std::filesystem::remove(path);

  // Nobody ever writes to the FIFO: a read that waits for a writer does not come back.
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  // Spawned by hand so that, after a timeout, the test still has control and can release the
  // reader.
  auto handle = net::network_runtime().spawn(read_cached_bytes(folder.path(), url));
  auto outcome = handle.wait_for(testing::task_bound);
  if (!outcome) {
    // Let the blocked reader go before failing, so no pool thread stays stuck.
    const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    // Opening the write end lets a reader blocked in open() continue, and closing it gives that
    // reader end of file. With O_NONBLOCK the open fails at once if there is no reader, so the
    // test cannot block here itself.
    if (writer >= 0) ::close(writer);
    FAIL() << "the read waited for a writer of the FIFO";
  }
  ASSERT_TRUE(outcome->has_value());
  EXPECT_EQ(**outcome, std::nullopt);
}

TEST(PruneImageCache, TrimsOnlyAboveTheUpperLimitDownToTheLowerOne) {
  TempFolder folder;
  make_sparse_file(folder / "oldest", 100 * mib, 1000);
  make_sparse_file(folder / "middle", 100 * mib, 2000);
  make_sparse_file(folder / "newest", 100 * mib, 3000);
  prune_image_cache(folder.path(), cache_upper_limit, cache_lower_limit);
  EXPECT_EQ(listing(folder.path()).size(), 3u) << "exactly 300 MiB is left alone";

  // Being the newest, this file survives while pushing the total one byte over the limit.
  make_sparse_file(folder / "one-byte", 1, 4000);
  prune_image_cache(folder.path(), cache_upper_limit, cache_lower_limit);
  // 300 MiB + 1 loses the oldest (200 MiB + 1 is still above 200 MiB), then the next oldest.
  const std::map<std::string, std::int64_t> expected = {{"newest", 100 * mib}, {"one-byte", 1}};
  EXPECT_EQ(listing(folder.path()), expected);

  prune_image_cache(folder / "missing", 0, 0);  // nothing to list: nothing happens
}

TEST(PruneImageCache, DeletesByTimeThenSizeThenName) {
  struct File {
    const char* name;
    std::uint64_t size;
    std::int64_t seconds;
  };
  // Deletion order: old-but-large goes first for its time despite its size, then small as the
  // smallest of the three at 100, then a before b by name, and new last. Here b is created before
  // a, so creation order would give a different result.
  const File files[] = {{"old-but-large", 20, 50},
                        {"b", 30, 100},
                        {"a", 30, 100},
                        {"small", 10, 100},
                        {"new", 20, 200}};
  struct Row {
    const char* name;
    std::uint64_t upper, lower;
    std::map<std::string, std::int64_t> survivors;
  };
  // Pruning stops as soon as the total is no longer above the lower limit: for 80, 110 - 20 = 90
  // is still too much and 90 - 10 = 80 is enough. In the last row 110 is not above 110, so the
  // lower limit of 0 plays no part.
  const Row rows[] = {
      // 110 bytes: old-but-large (90), small (80), a (50): at most 60 remain.
      {"down to 60", 100, 60, {{"b", 30}, {"new", 20}}},
      {"down to 80 stops before the equal pair", 100, 80, {{"a", 30}, {"b", 30}, {"new", 20}}},
      {"down to 0 takes everything", 100, 0, {}},
      {"at the upper limit nothing goes",
       110,
       0,
       {{"old-but-large", 20}, {"b", 30}, {"a", 30}, {"small", 10}, {"new", 20}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempFolder folder;
    for (const File& file : files) make_sparse_file(folder / file.name, file.size, file.seconds);
    prune_image_cache(folder.path(), row.upper, row.lower);
    EXPECT_EQ(listing(folder.path()), row.survivors);
  }
}

TEST(PruneImageCache, FoldersAndLinksAreNeitherCountedNorDeleted) {
  TempFolder outside;
  // This file and the one in the subfolder are each larger than the upper limit and older than the
  // image, so counting either one would trigger a trim.
  make_sparse_file(outside / "big", 400 * mib, 10);
  TempFolder folder;
  create_directory(folder / "sub");
  make_sparse_file(folder / "sub" / "inside", 400 * mib, 10);
  create_symlink(outside / "big", folder / "link-to-big");
  create_directory_symlink(outside.path(), folder / "link-to-folder");
  make_sparse_file(folder / "image", 250 * mib, 100);

  prune_image_cache(folder.path(), cache_upper_limit, cache_lower_limit);
  const std::map<std::string, std::int64_t> untouched = {
      {"image", 250 * mib}, {"link-to-big", -1}, {"link-to-folder", -1}, {"sub", -1}};
  EXPECT_EQ(listing(folder.path()), untouched) << "only 250 MiB of regular files";

  // 250 + 60 = 310 MiB of regular files is now over the limit; the older image goes and 60 MiB
  // remain.
  make_sparse_file(folder / "more", 60 * mib, 200);
  prune_image_cache(folder.path(), cache_upper_limit, cache_lower_limit);
  const std::map<std::string, std::int64_t> trimmed = {
      {"more", 60 * mib}, {"link-to-big", -1}, {"link-to-folder", -1}, {"sub", -1}};
  EXPECT_EQ(listing(folder.path()), trimmed);
  EXPECT_EQ(file_size(folder / "sub" / "inside"), 400 * mib);
  EXPECT_EQ(file_size(outside / "big"), 400 * mib) << "a link's target stays";
}

TEST(PruneImageCache, LeftoverPartFilesCountAndGoInTheirTurn) {
  TempFolder folder;
  const std::string part = "ef09e0f4895a251d-3.1765000000000000000.part";
  make_sparse_file(folder / part, 20 * mib, 100);
  make_sparse_file(folder / "kept", 290 * mib, 200);
  prune_image_cache(folder.path(), cache_upper_limit, cache_lower_limit);
  // 310 MiB in all: the old temporary file goes first, then the rest is still above 200 MiB.
  EXPECT_EQ(listing(folder.path()), (std::map<std::string, std::int64_t>{}));

  // 311 MiB in all. Here the part file is not the oldest: removing "older" leaves 21 MiB, so it
  // stays. Without the fourth argument, a part file is treated like any other.
  make_sparse_file(folder / part, 20 * mib, 300);
  make_sparse_file(folder / "older", 290 * mib, 200);
  make_sparse_file(folder / "newest", 1 * mib, 400);
  prune_image_cache(folder.path(), cache_upper_limit, cache_lower_limit);
  const std::map<std::string, std::int64_t> expected = {{part, 20 * mib}, {"newest", 1 * mib}};
  EXPECT_EQ(listing(folder.path()), expected);
}

TEST(PruneImageCache, DoesNotFollowACacheFolderThatIsALink) {
  TempFolder elsewhere;
  make_sparse_file(elsewhere / "precious", 400 * mib, 100);
  TempFolder base;
  // The target holds 400 MiB, enough to lose its only file if the link were followed.
  create_directory_symlink(elsewhere.path(), base / "images");
  prune_image_cache(base / "images", cache_upper_limit, cache_lower_limit);
  EXPECT_EQ(listing(elsewhere.path()), (std::map<std::string, std::int64_t>{{"precious", 400 * mib}}));
}

TEST(PruneImageCache, PartialFilesOlderThanTheRunGoWhateverTheSize) {
  TempFolder folder;
  make_sparse_file(folder / "a-1.100.part", 1, 100);
  make_sparse_file(folder / "b-1.100", 1, 100);  // a finished file of the same age
  make_sparse_file(folder / "c-1.300.part", 1, 300);
  // The three bytes are far below both limits, so only the cutoff can remove anything. It is in
  // nanoseconds since 1970: the files at 100 s fall before it and the one at 300 s after it.
  prune_image_cache(folder.path(), cache_upper_limit, cache_lower_limit,
                    std::int64_t{200} * 1'000'000'000);
  // The one written after the run started may belong to a writer still at work.
  const std::map<std::string, std::int64_t> expected = {{"b-1.100", 1}, {"c-1.300.part", 1}};
  EXPECT_EQ(listing(folder.path()), expected);
}

// Marks a file immutable (so that even root cannot delete it) for the guard's lifetime.
class Immutable {
 public:
  // The descriptor stays open because the destructor needs it to clear the flag. If the open or
  // either ioctl fails, set_ stays false and the destructor leaves the flags alone.
  explicit Immutable(const std::filesystem::path& path) : fd_(::open(path.c_str(), O_RDONLY)) {
    int flags = 0;
    if (fd_ >= 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
      // Added to the flags just read, so the file's other attributes are kept.
      flags |= FS_IMMUTABLE_FL;
      set_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
    }
  }
  ~Immutable() {
    int flags = 0;
    if (set_ && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
      flags &= ~FS_IMMUTABLE_FL;
      ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
    }
    if (fd_ >= 0) ::close(fd_);
  }
  bool set() const { return set_; }

 private:
  int fd_;
  bool set_ = false;
};

TEST(PruneImageCache, AFileThatCannotBeDeletedIsSkipped) {
  TempFolder folder;
  make_sparse_file(folder / "locked", 150 * mib, 100);
  make_sparse_file(folder / "second", 100 * mib, 200);
  make_sparse_file(folder / "third", 60 * mib, 300);
  make_sparse_file(folder / "fourth", 30 * mib, 400);
  // Declared after the folder and so destroyed before it: the flag must be cleared before the
  // temporary folder can be removed.
  Immutable lock(folder / "locked");
  if (!lock.set()) GTEST_SKIP() << "this file system or user cannot make a file undeletable";
  // If the failed deletion were subtracted all the same, 340 - 150 = 190 MiB would look like
  // enough and "second" and "third" would wrongly survive.
  prune_image_cache(folder.path(), cache_upper_limit, cache_lower_limit);
  // 340 MiB: locked stays and keeps counting, second goes (240), third goes (180).
  const std::map<std::string, std::int64_t> expected = {{"locked", 150 * mib},
                                                        {"fourth", 30 * mib}};
  EXPECT_EQ(listing(folder.path()), expected);
}

}  // namespace
}  // namespace lumora::app::http
