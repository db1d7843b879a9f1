#pragma once

// Commands on a photo's file in the download folder: copy it as an image to the clipboard,
// open it with its default application, show it in the file manager, share it. Each makes
// sure the file is there first (downloading it only when it is missing), records it in the
// ledger again, then acts on it. Also the shell actions on paths that other commands use.
// UI thread; the commands return at once.

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <utility>

#include "lumora/api/client/records.hpp"
#include "lumora/api/net/http.hpp"
#include "lumora/api/net/runtime.hpp"
#include "lumora/api/result.hpp"
#include "lumora/app/app/lumora.hpp"
#include "lumora/core/downloads/download_error.hpp"
#include "uikit/geometry.hpp"
#include "uikit/platform.hpp"

namespace lumora::app {

// The names are the texts printed for a kind when its action fails.
enum class ShellOpenKind { File, Reveal, Folder, Share };
std::string_view shell_open_kind_name(ShellOpenKind kind);

inline constexpr std::string_view could_not_open_text = "Could not open it, sorry";
inline constexpr std::string_view image_copied_text = "Image copied to clipboard";
inline constexpr std::string_view sharing_unavailable_text = "Sharing is not available here";

// The photo's file as "{download folder}/{id}.{extension}": the folder itself, never one of
// its sub-folders.
std::filesystem::path downloaded_item_path(const Lumora& view, const Item& item);

void copy_image_to_clipboard(Lumora& view, Item item);
void open_downloaded_item(Lumora& view, Item item);
void reveal_downloaded_item(Lumora& view, Item item);
// `anchor` is where the item menu opened; no share sheet here, so the command ends with
// "Sharing is not available here" once the file is downloaded and recorded.
void share_downloaded_item(Lumora& view, Item item, uikit::Point anchor);

// File: the default application; Reveal: the file manager; Folder: created with its parents,
// then opened; Share: nothing. A failure prints "{kind} {path}: {error}" and toasts "Could not
// open it, sorry".
void open_path(Lumora& view, ShellOpenKind kind, const std::filesystem::path& path);

// The jobs. The file is fetched only when no regular file stands at its path.
net::Task<Result<std::filesystem::path, DownloadError>> ensure_downloaded_task(
    net::HttpClient client, Item item, std::filesystem::path folder);
// The file, read whole and decoded (format from the bytes) to RGBA at its full size on the
// blocking pool.
net::Task<Result<std::pair<std::filesystem::path, uikit::ClipboardImage>>>
load_clipboard_image_task(net::HttpClient client, Item item, std::filesystem::path folder);

}  // namespace lumora::app
