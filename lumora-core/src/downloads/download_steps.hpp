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
#include "lumora/base/cancellation.hpp"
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

// The folders, the request, the status test and the body; on a failure (a cancellation among
// them) the partial file is removed as download_to_file does.
net::Task<Result<ReceivedBody, DownloadError>> receive_body(net::HttpClient client, std::string url,
                                                            std::filesystem::path target,
                                                            Cancellation cancellation = {});

// The move of a flushed body over its target, for a caller that notes what got into place or
// may refuse the move: it calls `rename` (true once the file is in place) at most once, on the
// thread that flushed the file. Not called, the move is refused.
using MoveIntoPlace =
    std::function<void(const std::filesystem::path& target, const std::function<bool()>& rename)>;

// Flushes and closes the partial file and renames it over the target (through `move` when
// given); on a failure or a refusal it is removed. Completes with the target.
net::Task<Result<std::filesystem::path, DownloadError>> finish_body(ReceivedBody body,
                                                                    MoveIntoPlace move = {});

}  // namespace lumora::downloads
