#pragma once

// Photos onto the disk: one anew, one unless its file is there, many at most 4 at a time;
// and folder names made from titles. Each photo is "{id}.{extension}" in its folder.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lumora/api/client/records.hpp"
#include "lumora/api/net/http.hpp"
#include "lumora/api/net/runtime.hpp"
#include "lumora/api/result.hpp"
#include "lumora/base/cancellation.hpp"
#include "lumora/core/downloads/download_error.hpp"

namespace lumora {

inline constexpr std::size_t max_downloads_at_once = 4;

struct BulkDownloadResult {
  std::vector<std::pair<Item, std::filesystem::path>> downloaded{};  // in finishing order
  std::size_t succeeded = 0;                                         // downloaded.size()
  std::size_t failed = 0;
  bool operator==(const BulkDownloadResult&) const = default;
};

// Shared by a download and whoever may have to stop it before it ends (the quit).
class DownloadStop {
 public:
  // Any thread. Once it has returned no transfer starts, the running ones are cancelled (each
  // removes its partial file as it ends) and no photo is moved into place. The photos moved
  // into place before it, in the order they got there.
  std::vector<std::pair<Item, std::filesystem::path>> stop();
  // Any thread: true once the download has ended, its partial files gone; false when
  // `deadline` came first.
  bool wait_until_ended(std::chrono::steady_clock::time_point deadline);

 private:
  friend class DownloadStopSteps;  // the download's side
  std::mutex mutex_;
  std::condition_variable ended_signal_;
  bool stopped_ = false;
  bool ended_ = false;
  std::vector<Cancellation> transfers_;                         // of the running transfers
  std::vector<std::pair<Item, std::filesystem::path>> placed_;  // in the order they got there
};

// The photo's full_url into `folder` (created when missing), replacing a file already there.
// Once `stop` has stopped it, it moves nothing into place and leaves no partial file; the photo
// it moved into place before is stop()'s.
net::Task<Result<std::filesystem::path, DownloadError>> download_item(
    net::HttpClient client, Item item, std::filesystem::path folder,
    std::shared_ptr<DownloadStop> stop = nullptr);

// The path at once, without a request, when a regular file (links followed) stands at the
// photo's path (none moved into place, so none for stop()); otherwise download_item.
net::Task<Result<std::filesystem::path, DownloadError>> download_if_missing(
    net::HttpClient client, Item item, std::filesystem::path folder,
    std::shared_ptr<DownloadStop> stop = nullptr);

// Every photo as download_item fetches it, started in list order, never more than
// max_downloads_at_once requests in progress. A photo whose body has arrived is flushed and
// moved into place while the next request runs; the result comes once every photo is in place
// or has failed, or once `stop` has stopped the rest. Failures are only counted. An empty list
// sends nothing and creates no folder.
net::Task<BulkDownloadResult> download_items(net::HttpClient client, std::vector<Item> items,
                                             std::filesystem::path folder,
                                             std::shared_ptr<DownloadStop> stop = nullptr);

// Each of " * / : < > ? \ | , each control character (U+0000..U+001F, U+007F..U+009F) and
// each bidirectional control (as in download names) becomes "_"; everything else stays, so
// the result has as many characters as the text.
std::string sanitize_file_name(std::string_view text);

// sanitize_file_name, then white space and dots trimmed from both ends; cut to 255 bytes at
// a character boundary and trimmed again; "Collection" when nothing is left.
std::string collection_folder_name(std::string_view title);

}  // namespace lumora
