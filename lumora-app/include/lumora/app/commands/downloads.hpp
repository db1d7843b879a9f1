#pragma once

// Downloading photos from the window: one photo, a list into an optional sub-folder (the
// Favorites list, a collection, the selection), each with its toasts; every finished download
// is recorded in the ledger, "downloads.json" is saved at once on the UI thread and the
// metadata file is written beside the photo in the background. UI thread; the commands return
// at once, their jobs run on the network runtime and come back through the view's hand-back.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumora/api/client/records.hpp"
#include "lumora/api/result.hpp"
#include "lumora/app/app/lumora.hpp"
#include "lumora/core/downloads/download_error.hpp"
#include "lumora/core/downloads/photo_downloads.hpp"

namespace lumora::app {

inline constexpr std::string_view download_started_text = "Download started";
inline constexpr std::string_view download_complete_text = "Download complete";
inline constexpr std::string_view download_error_text =
    "Download error Check you internet connection";

// "Download started {file name}", then the photo into the download folder (always fetched
// anew), then "Download complete {file name}" or the error toast.
void start_download(Lumora& view, Item item);

// Nothing for an empty list. Otherwise the `message` toast, then every photo into the
// download folder (joined with `folder_name` when given), at most four at a time; at the end
// each downloaded photo is recorded in finishing order and the counts are toasted.
void download_items_into_folder(Lumora& view, std::vector<Item> items,
                                std::optional<std::string> folder_name, std::string message);

// The current list into "Favorites".
void download_favorites(Lumora& view);
// The current list into the folder named after the shown collection; nothing outside a
// collection view or when its record is unknown.
void download_collection(Lumora& view);
// The selected photos, in list order, into the download folder itself.
void download_selected_items(Lumora& view);

// The ledger entry (newest first, one per photo), "downloads.json" when there is a ledger
// path (a failure is printed and the entry stays in memory), the metadata job, a re-render.
void record_download(Lumora& view, Item item, std::filesystem::path path);

// The completions of the two jobs; a failed outer Result is a job that ended abnormally.
void finish_download(Lumora& view, Item item, const std::string& name,
                     Result<Result<std::filesystem::path, DownloadError>> outcome);
void finish_bulk_download(Lumora& view, Result<BulkDownloadResult> outcome);

}  // namespace lumora::app
