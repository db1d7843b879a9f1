#include "files/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "lumora/api/text/text.hpp"

namespace lumora::files {

namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

// Closes on every path out of the function.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now; a write error can surface only here on some file systems.
  bool close() {
    const int fd = fd_;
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
    if (bytes.size() + static_cast<std::size_t>(count) > max_bytes) {
      return fail(io_error("cannot read file", std::make_error_code(std::errc::file_too_large)));
    }
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
  return bytes;
}

namespace {

std::string shown_path(const std::filesystem::path& path) {
  return text::decode_lossy(path.native());
}

WriteError temporary_write_error(const std::filesystem::path& path, const std::error_code& code) {
  return WriteError{.message = "could not write " + shown_path(path) + ": " + code.message(),
                    .reason = code};
}

// Writers of one target take turns, so whatever sits at the temporary name is a leftover of a
// killed write: it is removed (a link itself, never what it points to) and the name made anew.
Result<int, WriteError> create_fresh_temporary(const std::filesystem::path& path, FileMode mode) {
  const mode_t bits = mode == FileMode::OwnerOnly ? 0600 : 0666;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, bits);
    if (fd >= 0) return fd;
    if (errno != EEXIST) return fail(temporary_write_error(path, last_error()));
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      return fail(temporary_write_error(path, last_error()));
    }
  }
  return fail(temporary_write_error(path, std::make_error_code(std::errc::file_exists)));
}

std::optional<std::error_code> write_every_byte(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(fd, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return last_error();
    if (count == 0) return std::make_error_code(std::errc::io_error);
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return std::nullopt;
}

// The rename is on disk only once its folder is; a file system that cannot flush a folder
// (EINVAL) keeps its renames by other means.
std::optional<std::error_code> sync_parent_folder(const std::filesystem::path& folder) {
  FileDescriptor directory(
      ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() < 0) return last_error();
  if (::fsync(directory.get()) != 0 && errno != EINVAL) return last_error();
  return std::nullopt;
}

}  // namespace

Result<void, WriteError> replace_whole_file(const WholeFile& file, std::string_view bytes) {
  Result<int, WriteError> created = create_fresh_temporary(file.temporary, file.mode);
  if (!created) return fail(created.error());
  FileDescriptor temporary(*created);
  std::optional<std::error_code> failed = write_every_byte(temporary.get(), bytes);
  // Flushed before the rename, so that the name never points at bytes not yet on disk.
  if (!failed && ::fsync(temporary.get()) != 0) failed = last_error();
  // A write error can surface only at the close on some file systems.
  if (!temporary.close() && !failed) failed = last_error();
  if (failed) {
    ::unlink(file.temporary.c_str());
    return fail(temporary_write_error(file.temporary, *failed));
  }
  if (::rename(file.temporary.c_str(), file.target.c_str()) != 0) {
    const std::error_code code = last_error();
    ::unlink(file.temporary.c_str());
    return fail(WriteError{
        .message = "could not replace " + shown_path(file.target) + ": " + code.message(),
        .reason = code});
  }
  // The new content has its name: the save has succeeded. Only a power cut could still undo
  // the rename, which is worth a line, not a failure.
  if (const auto code = sync_parent_folder(file.target.parent_path())) {
    std::fprintf(stderr, "could not flush the folder of %s: %s\n", shown_path(file.target).c_str(),
                 code->message().c_str());
  }
  return {};
}

Result<void> create_folders(const std::filesystem::path& folder) {
  // The folders that are missing, outermost first; each is made owner-only.
  std::vector<std::filesystem::path> missing;
  std::error_code code;
  for (std::filesystem::path at = folder; !at.empty(); at = at.parent_path()) {
    if (std::filesystem::exists(at, code)) break;
    missing.push_back(at);
    if (at == at.parent_path()) break;
  }
  for (auto at = missing.rbegin(); at != missing.rend(); ++at) {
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

Result<void> remove_file(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    return fail(io_error("cannot remove file", last_error()));
  }
  return {};
}

}  // namespace lumora::files
