#pragma once

// Test helpers for downloads: a temporary folder, whole-file reads and writes, folder
// listings, a disk that lags (a FIFO), a client, and running a task on the runtime within a
// time limit.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "lumora/api/net/http.hpp"
#include "lumora/api/net/runtime.hpp"
#include "lumora/core/downloads/download_error.hpp"

namespace lumora {

inline void PrintTo(const DownloadError& error, std::ostream* out) {
  *out << debug_download_error(error);
}

}  // namespace lumora

namespace lumora::testing {

namespace fs = std::filesystem;

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "lumora-downloads-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

inline std::optional<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The names in a folder; empty when it does not exist.
inline std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    names.insert(it->path().filename().string());
  }
  return names;
}

// Reads the FIFO until its writer closes it, within a bound; false when it never did. A partial
// file that is a FIFO nobody reads stands for a disk far behind: opening it for writing hangs.
inline bool drain_fifo(const fs::path& path) {
  const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (reader < 0) return false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::vector<char> buffer(1 << 16);
  bool closed = false;
  while (!closed && std::chrono::steady_clock::now() < end) {
    pollfd readable{.fd = reader, .events = POLLIN, .revents = 0};
    if (::poll(&readable, 1, 100) <= 0) continue;
    const ssize_t got = ::read(reader, buffer.data(), buffer.size());
    // No writer left: the FIFO reads as ended (and polls as hung up) for good.
    closed = got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR);
  }
  ::close(reader);
  return closed;
}

inline net::HttpClient test_client() {
  auto client = net::HttpClient::build("Lumora/4.1.0 (linux)");
  EXPECT_TRUE(client.has_value());
  return client ? *client : net::HttpClient{};
}

template <typename T>
std::optional<T> run(net::Task<T> task, std::chrono::seconds limit = std::chrono::seconds(30)) {
  auto outcome = net::network_runtime().spawn(std::move(task)).wait_for(limit);
  if (!outcome || !outcome->has_value()) {
    ADD_FAILURE() << "the task did not end normally in time";
    return std::nullopt;
  }
  return std::move(**outcome);
}

inline bool run(net::Task<void> task, std::chrono::seconds limit = std::chrono::seconds(30)) {
  auto outcome = net::network_runtime().spawn(std::move(task)).wait_for(limit);
  if (!outcome || !outcome->has_value()) {
    ADD_FAILURE() << "the task did not end normally in time";
    return false;
  }
  return true;
}

}  // namespace lumora::testing
