#include "lumora/core/downloads/download.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "downloads/download_steps.hpp"
#include "downloads/target_lock.hpp"

namespace lumora {

namespace fs = std::filesystem;

namespace {

bool is_accepted_status(std::uint16_t status) { return status >= 200 && status <= 299; }

}  // namespace

namespace downloads {

// Receives the response on the transfer thread, which only moves bytes: the status is judged
// on the head (a refused response never creates the partial file), and the body pieces go into
// a buffer that a job on the blocking pool writes to the file, opening it first. The body is
// never gathered whole: when the disk falls far behind, this transfer alone is held back until
// the writer has taken the buffer; the transfer thread never waits for the disk. Once the
// transfer has completed, the task owns the sink alone.
class PartialFileSink final : public net::BodySink,
                              public std::enable_shared_from_this<PartialFileSink> {
 public:
  explicit PartialFileSink(fs::path path) : path_(std::move(path)) {}
  ~PartialFileSink() override { close_file(); }

  Result<void> on_head(const net::ResponseHead& head) override {
    if (!is_accepted_status(head.status)) {
      refused_status_ = head.status;
      return fail(Error{"status refused"});
    }
    const std::lock_guard lock(mutex_);
    opened_ = true;  // the writer's first job opens it, truncating a file an earlier run left
    return {};
  }

  // A writer runs whenever more than a write step is pending, so a held transfer is always
  // resumed.
  bool hold_back(const Resume& resume) override {
    const std::lock_guard lock(mutex_);
    if (pending_.size() < max_pending || file_error_) return false;
    resume_ = resume;
    return true;
  }

  Result<void> on_data(std::string_view bytes) override {
    std::unique_lock lock(mutex_);
    if (file_error_) return failed_text();
    pending_.append(bytes);
    // Bytes wait until there are enough for a write worth a job of its own; the rest goes out
    // with the flush.
    if (!writing_ && pending_.size() >= write_step) {
      writing_ = true;
      lock.unlock();
      start_writer();
    }
    return {};
  }

  // On the blocking pool, after the transfer: the writer has drained the buffer, and the bytes
  // reach the disk before the rename makes them the target.
  std::optional<std::error_code> flush_and_close() {
    std::unique_lock lock(mutex_);
    done_writing_.wait(lock, [this] { return !writing_; });
    if (!pending_.empty() && !file_error_) write_out(lock);
    if (file_error_) return file_error_;
    // Nothing more comes: the buffers are not held while the disk catches up.
    std::string().swap(pending_);
    std::string().swap(chunk_);
    lock.unlock();
    if (fd_ < 0 && !open_file()) return file_error_;
    if (::fsync(fd_) != 0) return last_error();
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) return last_error();
    return std::nullopt;
  }

  // After the transfer, the writer idle: the file closed, whatever state it is in.
  void close_file() {
    std::unique_lock lock(mutex_);
    done_writing_.wait(lock, [this] { return !writing_; });
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  }

  const fs::path& path() const { return path_; }
  std::optional<std::uint16_t> refused_status() const { return refused_status_; }
  std::optional<std::error_code> file_error() const {
    const std::lock_guard lock(mutex_);
    return file_error_;
  }
  bool opened() const {
    const std::lock_guard lock(mutex_);
    return opened_;
  }

 private:
  // More than this waiting for the disk holds the transfer back.
  static constexpr std::size_t max_pending = std::size_t{16} << 20;
  static constexpr std::size_t write_step = std::size_t{256} << 10;
  static constexpr std::size_t writeback_step = std::size_t{1} << 20;

  void start_writer() {
    auto self = shared_from_this();
    const bool accepted = net::network_runtime().spawn_blocking([self] {
      std::unique_lock lock(self->mutex_);
      while (!self->pending_.empty() && !self->file_error_) self->write_out(lock);
      self->writing_ = false;
      // After a file error the transfer goes on only to learn of it.
      Resume resume = std::exchange(self->resume_, {});
      lock.unlock();
      self->done_writing_.notify_all();
      if (resume) resume();
    });
    if (!accepted) {
      const std::lock_guard lock(mutex_);
      file_error_ = std::make_error_code(std::errc::operation_canceled);
      writing_ = false;
      done_writing_.notify_all();
    }
  }

  // Takes what is buffered and writes it with the lock released; the lock is held again after.
  // The two buffers trade places, so that neither is allocated again for each write.
  void write_out(std::unique_lock<std::mutex>& lock) {
    chunk_.swap(pending_);
    Resume resume = std::exchange(resume_, {});
    lock.unlock();
    if (resume) resume();  // room in the buffer again
    std::optional<std::error_code> error;
    if (fd_ < 0 && !open_file()) error = file_error_unlocked_;
    std::string_view bytes(chunk_);
    while (!error && !bytes.empty()) {
      const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) error = last_error();
      if (written == 0) error = std::make_error_code(std::errc::io_error);
      if (written > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(written));
        written_ += static_cast<std::size_t>(written);
      }
    }
    // Starts the write-back of what has arrived so far without waiting for it, so that the
    // flush before the rename finds little left to do.
    if (!error && written_ - synced_ >= writeback_step) {
      ::sync_file_range(fd_, static_cast<off_t>(synced_), static_cast<off_t>(written_ - synced_),
                        SYNC_FILE_RANGE_WRITE);
      synced_ = written_;
    }
    chunk_.clear();
    lock.lock();
    if (error && !file_error_) file_error_ = error;
  }

  // Writer side only (one writer at a time, or the task once the writer is idle).
  bool open_file() {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ >= 0) return true;
    file_error_unlocked_ = last_error();
    const std::lock_guard lock(mutex_);
    if (!file_error_) file_error_ = file_error_unlocked_;
    return false;
  }

  Result<void> failed_text() const { return fail(Error{file_error_->message()}); }

  const fs::path path_;
  mutable std::mutex mutex_;
  std::condition_variable done_writing_;
  std::string pending_;   // received, not yet written
  Resume resume_;         // set while the transfer is held back
  bool writing_ = false;  // a writer job runs
  bool opened_ = false;   // the head was accepted: the file is made
  std::optional<std::error_code> file_error_;
  // The writer's own.
  std::string chunk_;  // being written
  int fd_ = -1;
  std::size_t written_ = 0;
  std::size_t synced_ = 0;  // write-back has been started up to here
  std::optional<std::error_code> file_error_unlocked_;
  std::optional<std::uint16_t> refused_status_;
};

}  // namespace downloads

namespace {

using downloads::last_error;
using downloads::PartialFileSink;

struct PreparedTarget {
  std::string key;  // the target in its canonical folder, naming it for the lock
};

// The folder is made canonical, not the target: the rename replaces a link standing at the
// target, so the link's own path is the file being written.
Result<PreparedTarget, std::error_code> prepare_target(const fs::path& target) {
  std::error_code error;
  const fs::path folder = target.parent_path();
  if (!folder.empty()) {
    fs::create_directories(folder, error);
    if (error) return fail(error);
  }
  fs::path canonical = fs::canonical(folder.empty() ? fs::path(".") : folder, error);
  if (error) canonical = fs::absolute(folder, error).lexically_normal();
  return PreparedTarget{.key = (canonical / target.filename()).native()};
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

namespace downloads {

net::Task<Result<ReceivedBody, DownloadError>> receive_body(net::HttpClient client, std::string url,
                                                            fs::path target,
                                                            Cancellation cancellation) {
  Result<PreparedTarget, std::error_code> prepared =
      co_await net::run_blocking([&target] { return prepare_target(target); });
  if (!prepared) co_return fail(io_failure(prepared.error()));
  std::string key = std::move(prepared->key);
  TargetLock lock = co_await lock_target(std::move(key));

  auto sink = std::make_shared<PartialFileSink>(partial_download_path(target));
  net::Request request{.method = net::Method::Get, .url = std::move(url)};
  Result<net::ResponseHead, net::TransferError> head =
      co_await client.fetch_to(std::move(request), sink, std::move(cancellation));

  if (const auto status = sink->refused_status()) {
    co_return fail(DownloadError{download_error::Status{.status = *status}});
  }
  if (!head) {
    std::optional<DownloadError> failure;
    if (const auto file_error = sink->file_error()) {
      failure = io_failure(*file_error);
    } else {
      failure = DownloadError{download_error::Network{.error = head.error()}};
    }
    // Refused before the head: nothing was opened, and a stale partial file stays as it was.
    if (sink->opened()) co_await net::run_blocking([&sink] { discard_partial(*sink); });
    co_return fail(std::move(*failure));
  }
  co_return ReceivedBody{
      .sink = std::move(sink), .lock = std::move(lock), .target = std::move(target)};
}

net::Task<Result<fs::path, DownloadError>> finish_body(ReceivedBody body, MoveIntoPlace move) {
  PartialFileSink& sink = *body.sink;
  const fs::path& target = body.target;
  std::optional<std::error_code> finished = co_await net::run_blocking([&sink, &target, &move] {
    std::optional<std::error_code> error = sink.flush_and_close();
    if (error) return error;
    bool asked = false;
    const std::function<bool()> rename = [&] {
      asked = true;
      if (::rename(sink.path().c_str(), target.c_str()) == 0) return true;
      error = last_error();
      return false;
    };
    if (move) {
      move(target, rename);
    } else {
      (void)rename();
    }
    if (!asked) error = std::make_error_code(std::errc::operation_canceled);
    return error;
  });
  if (finished) {
    co_await net::run_blocking([&sink] { discard_partial(sink); });
    co_return fail(io_failure(*finished));
  }
  co_return body.target;
}

}  // namespace downloads

net::Task<Result<fs::path, DownloadError>> download_to_file(net::HttpClient client, std::string url,
                                                            fs::path target) {
  Result<downloads::ReceivedBody, DownloadError> received =
      co_await downloads::receive_body(std::move(client), std::move(url), std::move(target));
  if (!received) co_return fail(std::move(received).error());
  downloads::ReceivedBody body = std::move(*received);
  Result<fs::path, DownloadError> finished = co_await downloads::finish_body(std::move(body));
  co_return finished;
}

}  // namespace lumora
