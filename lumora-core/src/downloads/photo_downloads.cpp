#include "lumora/core/downloads/photo_downloads.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "downloads/download_steps.hpp"
#include "lumora/api/text/text.hpp"
#include "lumora/core/records/item_helpers.hpp"

namespace lumora {

namespace fs = std::filesystem;

// The download's side of its stop: under the stop's lock, so that stop() waits for a move in
// progress and none begins after it.
class DownloadStopSteps {
 public:
  // The cancellation of a transfer about to start; none once stopped.
  static std::optional<Cancellation> begin_transfer(DownloadStop& stop) {
    const std::lock_guard lock(stop.mutex_);
    if (stop.stopped_) return std::nullopt;
    return stop.transfers_.emplace_back();
  }
  static void end_transfer(DownloadStop& stop, const Cancellation& transfer) {
    const std::lock_guard lock(stop.mutex_);
    std::erase(stop.transfers_, transfer);
  }
  // The photo counts as downloaded the moment it is in place, so the list keeps the order in
  // which the photos got there.
  static void move_into_place(DownloadStop& stop, Item& item, const fs::path& target,
                              const std::function<bool()>& rename) {
    const std::lock_guard lock(stop.mutex_);
    if (stop.stopped_) return;
    if (rename()) stop.placed_.emplace_back(std::move(item), target);
  }
  static std::vector<std::pair<Item, fs::path>> placed(DownloadStop& stop) {
    const std::lock_guard lock(stop.mutex_);
    return stop.placed_;
  }
  static void end(DownloadStop& stop) {
    {
      const std::lock_guard lock(stop.mutex_);
      stop.ended_ = true;
    }
    stop.ended_signal_.notify_all();
  }
};

std::vector<std::pair<Item, fs::path>> DownloadStop::stop() {
  std::vector<Cancellation> running;
  std::vector<std::pair<Item, fs::path>> placed;
  {
    const std::lock_guard lock(mutex_);
    stopped_ = true;
    running = transfers_;
    placed = placed_;
  }
  for (const Cancellation& transfer : running) transfer.cancel();
  return placed;
}

bool DownloadStop::wait_until_ended(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  return ended_signal_.wait_until(lock, deadline, [this] { return ended_; });
}

namespace {

// File names made from service data must stay one component inside the folder.
bool is_single_component(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

Result<fs::path, DownloadError> photo_target(const Item& item, const fs::path& folder) {
  const std::string name = download_file_name(item);
  if (!is_single_component(name)) {
    return fail(DownloadError{
        download_error::Io{.error = std::make_error_code(std::errc::invalid_argument)}});
  }
  return folder / name;
}

bool is_present_file(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Ended on every road out of the download, once its transfers and partial files are done with.
struct EndedOnExit {
  std::shared_ptr<DownloadStop> stop;
  ~EndedOnExit() { DownloadStopSteps::end(*stop); }
};

// Fetched, flushed and moved into place as one photo of `stop`.
net::Task<Result<fs::path, DownloadError>> fetch_into_place(net::HttpClient client, Item item,
                                                            fs::path target, DownloadStop& stop) {
  std::optional<Cancellation> transfer = DownloadStopSteps::begin_transfer(stop);
  if (!transfer) {
    co_return fail(DownloadError{
        download_error::Io{.error = std::make_error_code(std::errc::operation_canceled)}});
  }
  std::string url = item.full_url;
  Result<downloads::ReceivedBody, DownloadError> received = co_await downloads::receive_body(
      std::move(client), std::move(url), std::move(target), *transfer);
  DownloadStopSteps::end_transfer(stop, *transfer);
  if (!received) co_return fail(std::move(received).error());
  Result<fs::path, DownloadError> finished = co_await downloads::finish_body(
      std::move(*received),
      [&stop, &item](const fs::path& path, const std::function<bool()>& rename) {
        DownloadStopSteps::move_into_place(stop, item, path, rename);
      });
  co_return finished;
}

struct BulkJob {
  Item item;
  fs::path folder;
  net::HttpClient client;
};

// Photos of one bulk worker that may be on their way to the disk while it transfers the next.
constexpr std::size_t finishing_per_worker = 2;

// What the workers of one bulk download share.
struct Bulk {
  std::vector<BulkJob> jobs;
  std::mutex mutex;
  std::size_t next = 0;                // the next job to start, in list order
  std::shared_ptr<DownloadStop> stop;  // and the photos in place
};

// The last step of a photo whose body has arrived. A failure, or a refusal once stopped, is
// counted from what was not noted.
net::Task<void> finish_bulk_job(std::shared_ptr<Bulk> bulk, Item item,
                                downloads::ReceivedBody body) {
  (void)co_await downloads::finish_body(
      std::move(body), [&bulk, &item](const fs::path& target, const std::function<bool()>& rename) {
        DownloadStopSteps::move_into_place(*bulk->stop, item, target, rename);
      });
}

// Takes the next job each time its own transfer has ended, so that at most as many requests
// run as there are workers, and they start in list order. A photo whose body has arrived is
// flushed and moved into place while the next one transfers: the wait for the disk's
// write-back would otherwise leave the worker's turn idle. A worker has at most
// finishing_per_worker photos in that step and waits for the oldest before it adds another, so
// a disk far behind holds the transfers back instead of piling up photos and their buffers.
net::Task<void> run_bulk_worker(std::shared_ptr<Bulk> bulk) {
  std::vector<net::JoinHandle<void>> finishing;
  finishing.reserve(finishing_per_worker);  // so that adding a spawned one never throws
  for (;;) {
    BulkJob* job = nullptr;
    {
      std::lock_guard lock(bulk->mutex);
      if (bulk->next == bulk->jobs.size()) break;
      job = &bulk->jobs[bulk->next++];
    }
    try {
      Result<fs::path, DownloadError> target = photo_target(job->item, job->folder);
      if (!target) continue;
      std::optional<Cancellation> transfer = DownloadStopSteps::begin_transfer(*bulk->stop);
      if (!transfer) break;  // stopped: no job is taken any more
      net::HttpClient client = job->client;
      std::string url = job->item.full_url;
      fs::path path = std::move(*target);
      Result<downloads::ReceivedBody, DownloadError> received = co_await downloads::receive_body(
          std::move(client), std::move(url), std::move(path), *transfer);
      DownloadStopSteps::end_transfer(*bulk->stop, *transfer);
      if (!received) continue;
      if (finishing.size() == finishing_per_worker) {
        Result<void> finished = co_await finishing.front().join();
        (void)finished;  // a finish that ended abnormally leaves its photo uncounted
        finishing.erase(finishing.begin());
      }
      finishing.push_back(
          net::spawn_task(finish_bulk_job, bulk, std::move(job->item), std::move(*received)));
    } catch (...) {
      // A job that ends abnormally counts as failed; the others go on.
    }
  }
  for (net::JoinHandle<void>& handle : finishing) {
    Result<void> finished = co_await handle.join();
    (void)finished;
  }
}

std::string_view trim_dots(std::string_view text) {
  while (!text.empty() && text.front() == '.') text.remove_prefix(1);
  while (!text.empty() && text.back() == '.') text.remove_suffix(1);
  return text;
}

// Until nothing changes: one pass leaves "." or ".." of a title such as " . .. . ", a name
// that would point at the folder itself or its parent.
std::string_view trim_folder_name(std::string_view text) {
  for (;;) {
    const std::string_view trimmed = text::trim(trim_dots(text::trim(text)));
    if (trimmed.size() == text.size()) return trimmed;
    text = trimmed;
  }
}

// The longest prefix of at most `limit` bytes that ends on a character boundary.
std::string_view cut_at_character(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

constexpr std::size_t max_name_bytes = 255;  // NAME_MAX of the usual Linux file systems

}  // namespace

net::Task<Result<fs::path, DownloadError>> download_item(net::HttpClient client, Item item,
                                                         fs::path folder,
                                                         std::shared_ptr<DownloadStop> stop) {
  if (!stop) stop = std::make_shared<DownloadStop>();
  const EndedOnExit ends{stop};
  Result<fs::path, DownloadError> target = photo_target(item, folder);
  if (!target) co_return target;
  Result<fs::path, DownloadError> outcome =
      co_await fetch_into_place(std::move(client), std::move(item), std::move(*target), *stop);
  co_return outcome;
}

net::Task<Result<fs::path, DownloadError>> download_if_missing(net::HttpClient client, Item item,
                                                               fs::path folder,
                                                               std::shared_ptr<DownloadStop> stop) {
  if (!stop) stop = std::make_shared<DownloadStop>();
  const EndedOnExit ends{stop};
  Result<fs::path, DownloadError> target = photo_target(item, folder);
  if (!target) co_return target;
  fs::path path = *target;
  const bool present = co_await net::run_blocking([&path] { return is_present_file(path); });
  if (present) co_return path;
  Result<fs::path, DownloadError> outcome =
      co_await fetch_into_place(std::move(client), std::move(item), std::move(path), *stop);
  co_return outcome;
}

net::Task<BulkDownloadResult> download_items(net::HttpClient client, std::vector<Item> items,
                                             fs::path folder, std::shared_ptr<DownloadStop> stop) {
  if (!stop) stop = std::make_shared<DownloadStop>();
  const EndedOnExit ends{stop};
  const std::size_t given = items.size();
  if (given == 0) co_return BulkDownloadResult{};
  auto bulk = std::make_shared<Bulk>();
  bulk->stop = stop;
  bulk->jobs.reserve(given);
  for (Item& item : items) {
    bulk->jobs.push_back(BulkJob{.item = std::move(item), .folder = folder, .client = client});
  }
  std::vector<net::JoinHandle<void>> workers;
  const std::size_t count = std::min(given, max_downloads_at_once);
  workers.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    workers.push_back(net::spawn_task(run_bulk_worker, bulk));
  }
  for (auto& worker : workers) {
    Result<void> joined = co_await worker.join();
    (void)joined;  // a worker that ended abnormally leaves its photos uncounted as downloaded
  }
  BulkDownloadResult result;
  result.downloaded = DownloadStopSteps::placed(*stop);
  result.succeeded = result.downloaded.size();
  result.failed = given - result.succeeded;
  co_return result;
}

std::string sanitize_file_name(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const bool reserved =
        std::string_view("\"*/:<>?\\|").find(char(byte)) != std::string_view::npos;
    if (reserved || byte < 0x20 || byte == 0x7F) {
      out += '_';
      continue;
    }
    if (const std::size_t control = control_sequence_length(text.substr(i))) {
      out += '_';
      i += control - 1;
      continue;
    }
    out += char(byte);
  }
  return out;
}

std::string collection_folder_name(std::string_view title) {
  const std::string sanitized = sanitize_file_name(title);
  std::string_view name = trim_folder_name(sanitized);
  // A cut can leave a dot or a blank at the end, so the trim runs again.
  if (name.size() > max_name_bytes) name = trim_folder_name(cut_at_character(name, max_name_bytes));
  if (name.empty()) return "Collection";
  return std::string(name);
}

}  // namespace lumora
