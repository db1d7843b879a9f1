/*
 * Wraps POSIX file calls so that failures come back as a Result with a message instead of an
 * exception. write_file and replace_file are meant to be used in turn: write and flush a new file,
 * then rename it over the old one. Descriptors are held by a small owner class that closes them on
 * early returns.
 */
#include "settings/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace lumora::files {

namespace {

// Must be called right after the failing call, before another one can overwrite errno.
std::error_code last_error() { return {errno, std::generic_category()}; }

// Closes on every path out of the function.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  // A copy would close the same descriptor twice, and by then the number might belong to another
  // file.
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now; a write error can surface only here on some file systems.
  bool close() {
    const int fd = fd_;
    // Cleared before closing, so the destructor does not close again, even if this close fails.
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

}  // namespace

Error io_error(std::string_view what, const std::error_code& code) {
  return Error{std::string(what) + ": " + code.message()};
}

Result<std::string> read_file(const std::filesystem::path& path, std::size_t max_bytes) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return fail(io_error("cannot open file", last_error()));
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return fail(io_error("cannot read file", last_error()));
  // Opening a folder for reading can succeed, so the type is checked on the open descriptor.
  if (!S_ISREG(info.st_mode)) {
    return fail(io_error("cannot read file", std::make_error_code(std::errc::invalid_argument)));
  }
  std::string bytes;
  char buffer[16384];
  for (;;) {
    const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      return fail(io_error("cannot read file", last_error()));
    }
    if (count == 0) break;
    // The limit is tested against bytes actually read, so a file that grows meanwhile is still
    // held to it. A file of exactly max_bytes passes.
    if (bytes.size() + static_cast<std::size_t>(count) > max_bytes) {
      return fail(io_error("cannot read file", std::make_error_code(std::errc::file_too_large)));
    }
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
  return bytes;
}

Result<void> write_file(const std::filesystem::path& path, std::string_view bytes, FileMode mode) {
  // The process umask can narrow these bits further when the file is created.
  const mode_t bits = mode == FileMode::OwnerOnly ? 0600 : 0666;
  FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, bits));
  if (file.get() < 0) return fail(io_error("cannot create file", last_error()));
  // An existing file keeps its mode through O_TRUNC; owner-only must hold all the same.
  if (mode == FileMode::OwnerOnly && ::fchmod(file.get(), 0600) != 0) {
    return fail(io_error("cannot set file mode", last_error()));
  }
  std::size_t written = 0;
  // One call may write only part of the data: if 60 of 100 bytes go out, the next call starts at
  // byte 60. Empty input skips the loop and leaves an empty file.
  while (written < bytes.size()) {
    const ssize_t count = ::write(file.get(), bytes.data() + written, bytes.size() - written);
    if (count < 0) {
      if (errno == EINTR) continue;
      return fail(io_error("cannot write file", last_error()));
    }
    written += static_cast<std::size_t>(count);
  }
  // Flushed before the caller renames it into place, so a crash leaves a whole file.
  if (::fsync(file.get()) != 0) return fail(io_error("cannot write file", last_error()));
  if (!file.close()) return fail(io_error("cannot write file", last_error()));
  return {};
}

Result<void> create_folders(const std::filesystem::path& folder) {
  // The folders that are missing, outermost first; each is made owner-only.
  std::vector<std::filesystem::path> missing;
  std::error_code code;
  for (std::filesystem::path at = folder; !at.empty(); at = at.parent_path()) {
    if (std::filesystem::exists(at, code)) break;
    missing.push_back(at);
    // The parent of a root is the root itself, so without this test the walk might not end.
    if (at == at.parent_path()) break;
  }
  for (auto at = missing.rbegin(); at != missing.rend(); ++at) {
    // EEXIST is accepted because another process may have made the folder since the walk above.
    // The check below still rejects a plain file of that name.
    if (::mkdir(at->c_str(), 0700) != 0 && errno != EEXIST) {
      return fail(io_error("cannot create folder", last_error()));
    }
  }
  if (!std::filesystem::is_directory(folder, code)) {
    return fail(io_error("cannot create folder",
                         code ? code : std::make_error_code(std::errc::not_a_directory)));
  }
  return {};
}

// On one file system the rename swaps the file in a single step, so readers see either the old or
// the new content. Across file systems it fails.
Result<void> replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code code;
  std::filesystem::rename(from, to, code);
  if (code) return fail(io_error("cannot replace file", code));
  return {};
}

Result<void> remove_file(const std::filesystem::path& path) {
  // A file that is already gone counts as removed, so the call can be repeated.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    return fail(io_error("cannot remove file", last_error()));
  }
  return {};
}

}  // namespace lumora::files
