#pragma once

// The one road from a URL to a file on disk: the body streams into "<target>.part", which
// is flushed to disk and only then renamed over the target. The target never holds half a
// file; after a failure it holds what it held before and the partial file is gone.

#include <filesystem>
#include <string>

#include "lumora/api/net/http.hpp"
#include "lumora/api/net/runtime.hpp"
#include "lumora/api/result.hpp"
#include "lumora/core/downloads/download_error.hpp"

namespace lumora {

// The target's file name with ".part" appended, in the same folder. Pure.
std::filesystem::path partial_download_path(const std::filesystem::path& target);

// Creates the target's folders, sends one GET and tests the status on the response head
// before any file exists; then streams the body to the partial file, flushes and renames
// it. Completes with `target`. Downloads of the same target in this process run one after
// the other, so they never share the partial file; the last to finish wins. No time-out.
net::Task<Result<std::filesystem::path, DownloadError>> download_to_file(
    net::HttpClient client, std::string url, std::filesystem::path target);

}  // namespace lumora
