#include "lumora/core/downloads/download.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "downloads/target_lock.hpp"

namespace lumora {

namespace {

namespace fs = std::filesystem;

std::error_code last_error() { return {errno, std::generic_category()}; }

bool is_accepted_status(std::uint16_t status) { return status >= 200 && status <= 299; }

// Receives the response on the transfer thread. The status is judged on the head, so a
// refused response never creates the partial file; the body goes straight to the file in
// the pieces the transfer delivers, never gathered in memory. Once the transfer has
// completed, the task owns the sink alone.
class PartialFileSink final : public net::BodySink {
 public:
  explicit PartialFileSink(fs::path path) : path_(std::move(path)) {}
  ~PartialFileSink() override { close_file(); }

  Result<void> on_head(const net::ResponseHead& head) override {
    if (!is_accepted_status(head.status)) {
      refused_status_ = head.status;
      return fail(Error{"status refused"});
    }
    // Truncates a partial file left by an earlier run.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    opened_ = true;
    if (fd_ < 0) return failed(last_error());
    return {};
  }

  Result<void> on_data(std::string_view bytes) override {
    if (fd_ < 0) return failed(std::make_error_code(std::errc::bad_file_descriptor));
    while (!bytes.empty()) {
      const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) return failed(last_error());
      if (written == 0) return failed(std::make_error_code(std::errc::io_error));
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
  }

  // On the blocking pool, after the transfer: the bytes reach the disk before the rename
  // makes them the target.
  std::optional<std::error_code> flush_and_close() {
    if (fd_ < 0) return std::make_error_code(std::errc::bad_file_descriptor);
    if (::fsync(fd_) != 0) return last_error();
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) return last_error();
    return std::nullopt;
  }

  void close_file() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  }

  const fs::path& path() const { return path_; }
  std::optional<std::uint16_t> refused_status() const { return refused_status_; }
  std::optional<std::error_code> file_error() const { return file_error_; }
  bool opened() const { return opened_; }

 private:
  Result<void> failed(std::error_code error) {
    file_error_ = error;
    return fail(Error{error.message()});
  }

  fs::path path_;
  int fd_ = -1;
  bool opened_ = false;  // creating the file was attempted
  std::optional<std::uint16_t> refused_status_;
  std::optional<std::error_code> file_error_;
};

struct PreparedTarget {
  std::string key;  // the canonical target, naming it for the lock
};

Result<PreparedTarget, std::error_code> prepare_target(const fs::path& target) {
  std::error_code error;
  const fs::path folder = target.parent_path();
  if (!folder.empty()) {
    fs::create_directories(folder, error);
    if (error) return fail(error);
  }
  fs::path canonical = fs::weakly_canonical(target, error);
  if (error) {
    error.clear();
    canonical = fs::absolute(target, error).lexically_normal();
    if (error) canonical = target.lexically_normal();
  }
  return PreparedTarget{.key = canonical.native()};
}

// Closes and removes the partial file; every outcome of the removal is ignored.
void discard_partial(PartialFileSink& sink) {
  sink.close_file();
  ::unlink(sink.path().c_str());
}

DownloadError io_failure(std::error_code error) { return download_error::Io{.error = error}; }

}  // namespace

fs::path partial_download_path(const fs::path& target) {
  fs::path partial = target;
  partial += ".part";
  return partial;
}

net::Task<Result<fs::path, DownloadError>> download_to_file(net::HttpClient client, std::string url,
                                                            fs::path target) {
  Result<PreparedTarget, std::error_code> prepared =
      co_await net::run_blocking([&target] { return prepare_target(target); });
  if (!prepared) co_return fail(io_failure(prepared.error()));
  std::string key = std::move(prepared->key);
  downloads::TargetLock lock = co_await downloads::lock_target(std::move(key));

  auto sink = std::make_shared<PartialFileSink>(partial_download_path(target));
  net::Request request{.method = net::Method::Get, .url = std::move(url)};
  Result<net::ResponseHead, net::TransferError> head =
      co_await client.fetch_to(std::move(request), sink);

  if (const auto status = sink->refused_status()) {
    co_return fail(DownloadError{download_error::Status{.status = *status}});
  }
  std::optional<DownloadError> failure;
  if (!head) {
    if (const auto file_error = sink->file_error()) {
      failure = io_failure(*file_error);
    } else {
      failure = DownloadError{download_error::Network{.error = head.error()}};
    }
  }
  if (!failure) {
    std::optional<std::error_code> finished = co_await net::run_blocking([&sink, &target] {
      std::optional<std::error_code> error = sink->flush_and_close();
      if (!error && ::rename(sink->path().c_str(), target.c_str()) != 0) error = last_error();
      return error;
    });
    if (finished) failure = io_failure(*finished);
  }
  if (failure) {
    // Refused before the head: nothing was opened, and a stale partial file stays as it was.
    if (sink->opened()) co_await net::run_blocking([&sink] { discard_partial(*sink); });
    co_return fail(std::move(*failure));
  }
  co_return target;
}

}  // namespace lumora
