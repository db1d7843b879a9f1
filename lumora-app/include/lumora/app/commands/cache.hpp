#pragma once

// Two commands of the application menu: forgetting every photo image the program holds, and
// choosing the download folder.

#include <filesystem>
#include <string_view>

#include "lumora/api/net/runtime.hpp"
#include "lumora/api/result.hpp"
#include "lumora/app/app/lumora.hpp"
#include "lumora/app/http/image_cache.hpp"

namespace lumora::app {

inline constexpr std::string_view cache_cleared_message = "Cache was successfully cleared";
inline constexpr std::string_view pick_folder_label = "Pick Downloads folder";

// Blocking pool: removes the folder with everything in it, then creates it again with its
// ancestors. A folder that was not there is no error; failing to remove or recreate it is.
net::Task<Result<void>> reset_image_cache_task(http::CacheFolder folder);

// UI thread: releases every decoded image the views hold and empties the queued list, resets
// the disk cache (the process-wide image_cache_folder), and re-renders. The toast comes once
// the reset succeeded; a failed reset prints "failed to clear the image cache: ..." instead.
// Without a disk cache the toast comes at once.
void clear_cache(Lumora& view);
void clear_cache(Lumora& view, http::CacheFolder folder);

// Drops the decoded image of the URL, textures included, from the image cache of every window
// of the view's application (the view's own window when it has no application).
void release_cached_image(Lumora& view, std::string_view url);

// UI thread: opens the folder picker and returns at once; a picked folder goes to
// apply_download_folder, a cancelled or failed picker changes nothing.
void pick_download_folder(Lumora& view);

// The first picked folder, exactly as picked, becomes the download folder; the settings are
// saved. No toast.
void apply_download_folder(Lumora& view, std::filesystem::path folder);

}  // namespace lumora::app
