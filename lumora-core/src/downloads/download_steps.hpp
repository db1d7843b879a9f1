#pragma once

// The two steps of download_to_file, for a caller that lets the next transfer start while a
// body that has arrived is still on its way to the disk: receiving the body into the partial
// file, then flushing it and moving it over the target.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "downloads/target_lock.hpp"
#include "lumora/api/net/http.hpp"
#include "lumora/api/net/runtime.hpp"
#include "lumora/api/result.hpp"
#include "lumora/core/downloads/download_error.hpp"

namespace lumora::downloads {

class PartialFileSink;

// A body that has arrived whole: its bytes are in the partial file or on their way there, and
// the target stays locked until the body is finished or dropped. Dropping it leaves the partial
// file behind, as an abandoned download does.
struct ReceivedBody {
  std::shared_ptr<PartialFileSink> sink;
  TargetLock lock;
  std::filesystem::path target;
};

// The folders, the request, the status test and the body; on a failure the partial file is
// removed as download_to_file does.
net::Task<Result<ReceivedBody, DownloadError>> receive_body(net::HttpClient client, std::string url,
                                                            std::filesystem::path target);

// Flushes and closes the partial file and renames it over the target; on a failure it is
// removed. `in_place`, when given, runs right after the rename on the thread that made it, so
// that what it notes keeps the order in which the files got into place. Completes with the
// target.
net::Task<Result<std::filesystem::path, DownloadError>> finish_body(
    ReceivedBody body, std::function<void(const std::filesystem::path&)> in_place = {});

}  // namespace lumora::downloads
