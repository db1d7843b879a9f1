#pragma once

// The bodies of the executor's jobs that are more than one call: tasks for the network runtime,
// each owning copies of what it needs.

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "lumora/api/client/api_client.hpp"
#include "lumora/api/net/http.hpp"
#include "lumora/api/net/runtime.hpp"
#include "lumora/app/http/image_cache.hpp"
#include "lumora/core/downloads/download_error.hpp"
#include "lumora/core/downloads/photo_downloads.hpp"
#include "lumora/core/records/entry.hpp"
#include "lumora/core/state/effect_result.hpp"
#include "lumora/core/state/effects.hpp"
#include "uikit/platform.hpp"

namespace lumora::app::jobs {

// The one request of `effect`; its result unchanged.
net::Task<EffectResult> api_request(ApiClient client, std::optional<std::string> token,
                                    Effect effect);

// Fetched unless its file is there already, as download_if_missing with `stop`.
net::Task<Result<std::filesystem::path, DownloadError>> photo_file(
    net::HttpClient client, Item item, std::filesystem::path folder,
    std::shared_ptr<DownloadStop> stop);

// Fetched unless its file is there (as photo_file), then read (bounded) and decoded for the
// clipboard.
net::Task<Result<std::pair<std::filesystem::path, uikit::ClipboardImage>>> photo_image(
    net::HttpClient client, Item item, std::filesystem::path folder,
    std::shared_ptr<DownloadStop> stop);

// `write` of the entry's metadata file, once the temporaries killed writes left in `sweep`
// before `run_started` are gone (the run's first write there).
net::Task<void> write_metadata(std::optional<std::filesystem::path> sweep,
                               std::chrono::system_clock::time_point run_started,
                               std::function<net::Task<void>(Entry, std::string)> write,
                               Entry entry, std::string site_url);

// The folder removed and made again, empty.
net::Task<Result<void>> reset_image_cache(http::CacheFolder folder);

// Removes the whole folder, whatever is in it; a missing folder or any error is no concern.
// `cleared` is set at the end; the drag-out jobs wait for it before they write.
net::Task<void> clear_drag_out_folder(std::filesystem::path folder,
                                      std::shared_ptr<std::promise<void>> cleared);

// Fetches the photo into the drag-out folder unless its file is there, once the start-up
// clean-up has ended.
net::Task<Result<std::filesystem::path>> drag_out_file(std::shared_future<void> cleared,
                                                       net::HttpClient client, Item item,
                                                       std::filesystem::path folder);

}  // namespace lumora::app::jobs
