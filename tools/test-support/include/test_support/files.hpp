#pragma once

// Test helpers: a temporary folder removed at the end, whole files read and written as bytes,
// a disk that runs full, and a thread that the folders' modes hold back.

#include <fcntl.h>
#include <linux/capability.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

namespace lumora::testing {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumora-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    // A test may have taken the owner's rights away to provoke a failure.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Creates the missing parent folders first.
inline void write_bytes(const std::filesystem::path& path, std::string_view bytes) {
  std::error_code ignored;
  std::filesystem::create_directories(path.parent_path(), ignored);
  std::ofstream(path, std::ios::binary) << bytes;
}

// "" when the file cannot be read.
inline std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A full disk, as far as this process's writes go: while it lives, no regular file grows past
// `bytes` (a write past it fails with EFBIG instead of raising SIGXFSZ). Process-wide, so only
// for tests that run nothing else meanwhile.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &before_);
    previous_signal_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = before_;
    limited.rlim_cur = bytes;
    applied_ = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &before_);
    ::signal(SIGXFSZ, previous_signal_);
  }
  bool applied() const { return applied_; }

 private:
  rlimit before_{};
  sighandler_t previous_signal_ = SIG_DFL;
  bool applied_ = false;
};

// Standard error caught in a pipe while it lives, as gtest's capture would go to a file that
// FileSizeLimit holds back too. For a few lines only: the pipe holds what was not read yet.
class PipedStderr {
 public:
  PipedStderr() {
    std::fflush(stderr);
    if (::pipe(pipe_) != 0) return;
    ::fcntl(pipe_[0], F_SETFL, O_NONBLOCK);
    saved_ = ::dup(STDERR_FILENO);
    ::dup2(pipe_[1], STDERR_FILENO);
  }
  PipedStderr(const PipedStderr&) = delete;
  PipedStderr& operator=(const PipedStderr&) = delete;
  ~PipedStderr() { (void)take(); }
  // What was printed so far.
  const std::string& printed() {
    std::fflush(stderr);
    char buffer[4096];
    for (ssize_t got; pipe_[0] >= 0 && (got = ::read(pipe_[0], buffer, sizeof buffer)) > 0;) {
      printed_.append(buffer, static_cast<std::size_t>(got));
    }
    return printed_;
  }
  // All that was printed; standard error is itself again from here on.
  std::string take() {
    if (saved_ < 0) return printed_;
    (void)printed();
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    ::close(pipe_[1]);
    ::close(pipe_[0]);
    saved_ = -1;
    pipe_[0] = -1;
    return printed_;
  }

 private:
  int pipe_[2] = {-1, -1};
  int saved_ = -1;
  std::string printed_;
};

// While it lives, the calling thread (and the threads it starts) is held to the folders' and
// files' modes as their owner is, also when the tests run as root: the overrides of the modes
// are out of its effective capabilities. Other threads keep theirs.
class HeldToModes {
 public:
  HeldToModes() {
    if (::syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct held[2] = {saved_[0], saved_[1]};
    for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
      held[capability / 32].effective &= ~(1u << (capability % 32));
    }
    applied_ = ::syscall(SYS_capset, &header_, held) == 0;
  }
  HeldToModes(const HeldToModes&) = delete;
  HeldToModes& operator=(const HeldToModes&) = delete;
  ~HeldToModes() {
    if (applied_) ::syscall(SYS_capset, &header_, saved_);
  }
  bool applied() const { return applied_; }

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
  bool applied_ = false;
};

}  // namespace lumora::testing
