#include "lumora/app/app/download_commands.hpp"

#include <chrono>
#include <cstdio>
#include <utility>

#include <fmt/format.h>

#include "lumora/app/app/toasts.hpp"
#include "lumora/core/downloads/metadata.hpp"
#include "lumora/core/ledger/ledger.hpp"
#include "lumora/core/records/item_helpers.hpp"
#include "lumora/core/settings/history.hpp"
#include "lumora/core/state/library.hpp"
#include "lumora/core/state/operations.hpp"
#include "lumora/core/state/selection.hpp"

namespace lumora::app {

namespace fs = std::filesystem;

void start_download(Lumora& view, Item item) {
  std::string name = download_file_name(item);
  show_toast(view, fmt::format("{} {}", download_started_text, name));
  fs::path folder = effective_download_folder(view.settings);
  net::HttpClient client = view.download_client;
  Item copy = item;
  view.hand_back.spawn(
      download_item(std::move(client), std::move(copy), std::move(folder)),
      [item = std::move(item), name = std::move(name)](
          Lumora& target, Result<Result<fs::path, DownloadError>> outcome) mutable {
        finish_download(target, std::move(item), name, std::move(outcome));
      });
}

void finish_download(Lumora& view, Item item, const std::string& name,
                     Result<Result<fs::path, DownloadError>> outcome) {
  if (!outcome.has_value() || !outcome->has_value()) {
    show_toast(view, std::string(download_error_text));
    return;
  }
  record_download(view, std::move(item), std::move(**outcome));
  show_toast(view, fmt::format("{} {}", download_complete_text, name));
}

void download_items_into_folder(Lumora& view, std::vector<Item> items,
                                std::optional<std::string> folder_name, std::string message) {
  if (items.empty()) return;
  show_toast(view, std::move(message));
  fs::path folder = effective_download_folder(view.settings);
  if (folder_name) folder /= *folder_name;
  net::HttpClient client = view.download_client;
  view.hand_back.spawn(download_items(std::move(client), std::move(items), std::move(folder)),
                       [](Lumora& target, Result<BulkDownloadResult> outcome) {
                         finish_bulk_download(target, std::move(outcome));
                       });
}

void finish_bulk_download(Lumora& view, Result<BulkDownloadResult> outcome) {
  if (!outcome.has_value()) {
    show_toast(view, std::string(download_error_text));
    return;
  }
  BulkDownloadResult& result = *outcome;
  for (auto& [item, path] : result.downloaded)
    record_download(view, std::move(item), std::move(path));
  if (result.failed > 0) {
    show_toast(view, fmt::format("{} {} photos, {} failed", download_complete_text,
                                 result.succeeded, result.failed));
  } else {
    show_toast(view, fmt::format("{} {} photos", download_complete_text, result.succeeded));
  }
}

void download_favorites(Lumora& view) {
  const fs::path target = effective_download_folder(view.settings) / "Favorites";
  std::string message = fmt::format("Favorites would be downloaded to {}", target.string());
  download_items_into_folder(view, view.state.items, "Favorites", std::move(message));
}

void download_collection(Lumora& view) {
  const std::optional<Collection> collection = current_collection(view.state);
  if (!collection) return;
  std::string name = collection_folder_name(collection->title);
  const fs::path target = effective_download_folder(view.settings) / name;
  std::string message = fmt::format("Collection {} is currently being downloaded to {}",
                                    collection->title, target.string());
  download_items_into_folder(view, view.state.items, std::move(name), std::move(message));
}

void download_selected_items(Lumora& view) {
  std::vector<Item> items = selected_items(view.state);
  std::string message = fmt::format("{}: {} photos", download_started_text, items.size());
  download_items_into_folder(view, std::move(items), std::nullopt, std::move(message));
}

void record_download(Lumora& view, Item item, fs::path path) {
  std::optional<Source> source = find_item_source(view.state, item);
  Entry entry = new_ledger_entry(std::move(item), std::move(source), std::move(path),
                                 std::chrono::system_clock::now());
  append_ledger_entry(view.state, entry);
  if (view.ledger_path) {
    const Result<void> saved =
        save_ledger(Ledger{.entries = view.state.ledger_entries}, *view.ledger_path);
    if (!saved) {
      std::fputs(
          fmt::format("failed to save the download ledger: {}\n", saved.error().message).c_str(),
          stderr);
    }
  }
  // Nothing waits for the metadata file; its own failure is printed by the job.
  std::string site = view.api_client.base_url;
  (void)net::network_runtime().spawn(write_download_metadata(std::move(entry), std::move(site)));
  notify(view);
}

}  // namespace lumora::app
