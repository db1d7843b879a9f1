#include "lumora/app/app/drag_out.hpp"

#include <algorithm>
#include <future>
#include <utility>

#include "lumora/core/downloads/photo_downloads.hpp"

namespace lumora::app {
namespace {

namespace fs = std::filesystem;

// Fetches the photo unless its file is there. Downloads of one target in this process run
// one after the other, so a job that ran over its wait and a later one for the same photo
// never write through the same partial file.
net::Task<Result<fs::path>> drag_out_task(std::shared_future<void> cleared, net::HttpClient client,
                                          Item item, fs::path folder) {
  // The folder is removed at start-up; a file written before that ends would be lost.
  if (cleared.valid()) {
    auto wait = [cleared] { cleared.wait(); };
    co_await net::run_blocking(std::move(wait));
  }
  Result<fs::path, DownloadError> path =
      co_await download_if_missing(std::move(client), std::move(item), std::move(folder));
  if (!path) co_return fail(to_error(path.error()));
  co_return std::move(*path);
}

}  // namespace

void prepare_drag_out_file(Lumora& view, const std::vector<std::uint64_t>& ids) {
  if (!view.drag_out_dir) return;
  for (const std::uint64_t id : ids) {
    if (view.drag_out_files.contains(id) || view.drag_out_tasks.contains(id)) continue;
    const auto item = std::find_if(view.state.items.begin(), view.state.items.end(),
                                   [id](const Item& listed) { return listed.id == id; });
    if (item == view.state.items.end()) continue;
    std::shared_future<void> cleared = view.drag_out_cleared;
    net::HttpClient client = view.download_client;
    Item copy = *item;
    fs::path folder = *view.drag_out_dir;
    view.drag_out_tasks.emplace(
        id, net::network_runtime().spawn(drag_out_task(std::move(cleared), std::move(client),
                                                       std::move(copy), std::move(folder))));
  }
}

std::optional<std::vector<fs::path>> collect_drag_out_files(Lumora& view,
                                                            const std::vector<std::uint64_t>& ids) {
  std::vector<fs::path> paths;
  for (const std::uint64_t id : ids) {
    if (auto running = view.drag_out_tasks.find(id); running != view.drag_out_tasks.end()) {
      net::JoinHandle<Result<fs::path>> job = std::move(running->second);
      view.drag_out_tasks.erase(running);
      // Each id gets its own deadline; a job that runs over goes on unobserved.
      std::optional<Result<Result<fs::path>>> outcome = job.wait_for(drag_out_wait);
      if (outcome && outcome->has_value() && (*outcome)->has_value()) {
        view.drag_out_files.emplace(id, std::move(**(*outcome)));
      }
    }
    if (auto prepared = view.drag_out_files.find(id); prepared != view.drag_out_files.end()) {
      paths.push_back(prepared->second);
    }
  }
  if (paths.empty()) return std::nullopt;
  return paths;
}

}  // namespace lumora::app
