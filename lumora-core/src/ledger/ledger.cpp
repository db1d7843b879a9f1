#include "lumora/core/ledger/ledger.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>
#include <system_error>
#include <utility>

#include "files/file_io.hpp"
#include "lumora/api/json/writer.hpp"
#include "lumora/api/text/text.hpp"
#include "lumora/core/ledger/ledger_json.hpp"

namespace lumora {

namespace {

std::string errno_text(int error) {
  return std::error_code(error, std::generic_category()).message();
}

// A path as shown on standard error or in an error text.
std::string shown(const std::filesystem::path& path) { return text::decode_lossy(path.native()); }

enum class ReadOutcome { Read, Missing, Failed };

ReadOutcome read_whole_file(const std::filesystem::path& path, std::string& bytes,
                            std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return ReadOutcome::Missing;
    error = errno_text(errno);
    return ReadOutcome::Failed;
  }
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      error = errno_text(errno);
      ::close(fd);
      return ReadOutcome::Failed;
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return ReadOutcome::Read;
}

// "<path>.bad", then "<path>.bad.2", "<path>.bad.3" and so on: the first free one.
constexpr int max_bad_copies = 1000;

std::filesystem::path bad_copy_path(const std::filesystem::path& path, int number) {
  std::filesystem::path bad = path;
  bad += number == 1 ? std::string(".bad") : fmt::format(".bad.{}", number);
  return bad;
}

// 0, or the errno: EEXIST when `to` is taken.
int move_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL) return errno;
  // A file system without that flag: a new link fails as well when the name is taken.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

// The unreadable file keeps its history beside the ledger instead of being overwritten by
// the next save, and an earlier unreadable copy is never replaced by a later one.
// False when it stays where it is.
bool move_aside(const std::filesystem::path& path, std::string_view reason) {
  std::filesystem::path bad;
  int error = EEXIST;
  for (int number = 1; number <= max_bad_copies && error == EEXIST; ++number) {
    bad = bad_copy_path(path, number);
    error = move_without_replacing(path, bad);
  }
  if (error != 0) {
    fmt::print(stderr, "the download ledger {} could not be read ({}) nor moved aside: {}\n",
               shown(path), reason, errno_text(error));
    return false;
  }
  fmt::print(stderr, "the download ledger {} could not be read ({}); kept it as {}\n", shown(path),
             reason, shown(bad));
  return true;
}

}  // namespace

LedgerFileRead read_ledger_file(const std::filesystem::path& path) {
  std::string bytes;
  std::string error;
  switch (read_whole_file(path, bytes, error)) {
    case ReadOutcome::Missing:
      return {};
    case ReadOutcome::Failed:
      return LedgerFileRead{.may_replace = move_aside(path, error)};
    case ReadOutcome::Read:
      break;
  }
  if (!text::is_valid_utf8(bytes)) {
    return LedgerFileRead{.may_replace = move_aside(path, "not UTF-8 text")};
  }
  auto ledger = parse_ledger_json(bytes);
  if (!ledger) return LedgerFileRead{.may_replace = move_aside(path, ledger.error().message)};
  return LedgerFileRead{.ledger = std::move(*ledger)};
}

Ledger load_ledger(const std::filesystem::path& path) { return read_ledger_file(path).ledger; }

Result<void> save_ledger(const Ledger& ledger, const std::filesystem::path& path) {
  const std::filesystem::path folder = path.parent_path();
  if (!folder.empty()) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
      return fail(
          Error{fmt::format("could not create the folder {}: {}", shown(folder), error.message())});
    }
  }

  // One entry whose path has no UTF-8 form must not block every later save.
  const auto path_is_text = [](const Entry& entry) {
    return text::is_valid_utf8(entry.path.native());
  };
  const Ledger* to_write = &ledger;
  Ledger writable;
  if (!std::all_of(ledger.entries.begin(), ledger.entries.end(), path_is_text)) {
    for (const Entry& entry : ledger.entries) {
      if (path_is_text(entry)) {
        writable.entries.push_back(entry);
      } else {
        fmt::print(stderr, "the download of photo {} is left out of the ledger file: {}\n",
                   entry.item.id, json::invalid_path_message);
      }
    }
    to_write = &writable;
  }
  auto bytes = write_ledger_json(*to_write);
  if (!bytes) return fail(bytes.error());

  std::filesystem::path temporary = path;
  temporary.replace_extension("json.tmp");
  return files::as_result(
      files::replace_whole_file({.target = path, .temporary = temporary}, *bytes));
}

}  // namespace lumora
