// Downloading photos: one from the item view or a context menu, and whole lists.

#include <fmt/format.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/common.hpp"
#include "commands/handlers.hpp"
#include "lumora/app/shell/texts.hpp"
#include "lumora/core/downloads/photo_downloads.hpp"
#include "lumora/core/records/item_helpers.hpp"
#include "lumora/core/state/library.hpp"
#include "lumora/core/state/selection.hpp"

namespace lumora::app {
namespace {

namespace fs = std::filesystem;

// Nothing for an empty list. Otherwise the `message` toast, then every photo into the download
// folder (joined with `folder_name` when given), at most four at a time.
ShellEffects download_into_folder(const Lumora& view, std::vector<Item> items,
                                  std::optional<std::string> folder_name, std::string message) {
  if (items.empty()) return {};
  fs::path folder = download_folder(view);
  if (folder_name) folder /= *folder_name;
  ShellEffects fx;
  fx.toast(std::move(message));
  fx.add(step::DownloadPhotos{.items = std::move(items), .folder = std::move(folder)});
  return fx;
}

}  // namespace

// "Download started {file name}", then the photo into the download folder (always fetched
// anew).
ShellEffects start_download(const Lumora& view, Item item) {
  std::string name = download_file_name(item);
  ShellEffects fx;
  fx.toast(fmt::format("{} {}", download_started_text, name));
  fx.add(step::DownloadPhoto{
      .item = std::move(item), .file_name = std::move(name), .folder = download_folder(view)});
  return fx;
}

ShellEffects apply(Lumora& view, msg::DownloadPhoto m) {
  return start_download(view, std::move(m.item));
}

// A download the quit stopped is recorded already.
ShellEffects apply(Lumora& view, msg::PhotoDownloaded m) {
  if (!download_outcome_applies(view, m.download)) return {};
  if (!m.path) return just_toast(std::string(download_error_text));
  ShellEffects fx;
  record_download(view, fx, std::move(m.item), std::move(*m.path));
  fx.add(step::SaveLedger{});
  fx.toast(fmt::format("{} {}", download_complete_text, m.file_name));
  return fx;
}

// The current list into "Favorites".
ShellEffects apply(Lumora& view, msg::DownloadFavorites) {
  const fs::path target = download_folder(view) / "Favorites";
  std::string message = fmt::format("Favorites would be downloaded to {}", target.string());
  return download_into_folder(view, view.core.state.items, "Favorites", std::move(message));
}

// The current list into the folder named after the shown collection; nothing outside a
// collection view or when its record is unknown.
ShellEffects apply(Lumora& view, msg::DownloadCollection) {
  const std::optional<Collection> collection = current_collection(view.core.state);
  if (!collection) return {};
  std::string name = collection_folder_name(collection->title);
  const fs::path target = download_folder(view) / name;
  std::string message = fmt::format("Collection {} is currently being downloaded to {}",
                                    collection->title, target.string());
  return download_into_folder(view, view.core.state.items, std::move(name), std::move(message));
}

// The selected photos, in list order, into the download folder itself.
ShellEffects apply(Lumora& view, msg::DownloadSelection) {
  std::vector<Item> items = selected_items(view.core.state);
  std::string message = fmt::format("{}: {} photos", download_started_text, items.size());
  return download_into_folder(view, std::move(items), std::nullopt, std::move(message));
}

// Each downloaded photo is recorded in finishing order, then the counts are toasted. A download
// the quit stopped is recorded already.
ShellEffects apply(Lumora& view, msg::PhotosDownloaded m) {
  if (!download_outcome_applies(view, m.download)) return {};
  if (!m.ended) return just_toast(std::string(download_error_text));
  ShellEffects fx;
  if (!m.downloaded.empty()) {
    record_downloads(view, fx, std::move(m.downloaded));
    fx.add(step::SaveLedger{});
  }
  if (m.failed > 0) {
    fx.toast(fmt::format("{} {} photos, {} failed", download_complete_text, m.succeeded, m.failed));
  } else {
    fx.toast(fmt::format("{} {} photos", download_complete_text, m.succeeded));
  }
  return fx;
}

// What the stopped downloads moved into place goes into the ledger and gets its metadata files
// before the quit that stopped them comes again.
ShellEffects apply(Lumora& view, msg::DownloadsStopped m) {
  ShellEffects fx;
  record_downloads(view, fx, std::move(m.downloaded));
  fx.add(step::SaveLedger{});
  fx.add(step::Quit{});
  return fx;
}

}  // namespace lumora::app
