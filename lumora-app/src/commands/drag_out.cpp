// Photos dragged out of the window arrive as real files: when a card drag starts, the full
// photos are fetched into the drag-out folder; when the UI framework asks which files the drag
// carries, the ready ones are handed over, waiting a bounded time for those on their way.
// Drag-out files are not recorded in the ledger and get no metadata file.

#include "commands/drag_out.hpp"

#include <utility>

#include "commands/common.hpp"
#include "commands/handlers.hpp"
#include "shell/services.hpp"

namespace lumora::app {

namespace fs = std::filesystem;

// Each photo of the drag that is in the current list; the executor starts a job for those
// neither prepared nor on their way.
ShellEffects apply(Lumora& view, msg::StartCardDrag m) {
  std::vector<Item> items;
  for (const std::uint64_t id : m.item_ids) {
    if (const Item* item = listed_item(view.core.state, id)) items.push_back(*item);
  }
  if (items.empty()) return {};
  return just(step::PrepareDragOut{std::move(items)});
}

std::optional<std::vector<fs::path>> collect_drag_out_files(RunningJobs& jobs,
                                                            const std::vector<std::uint64_t>& ids) {
  std::vector<fs::path> paths;
  for (const std::uint64_t id : ids) {
    if (auto running = jobs.drag_out_tasks.find(id); running != jobs.drag_out_tasks.end()) {
      net::JoinHandle<Result<fs::path>> job = std::move(running->second);
      jobs.drag_out_tasks.erase(running);
      // Each id gets its own deadline; a job that runs over goes on unobserved.
      std::optional<Result<Result<fs::path>>> outcome = job.wait_for(drag_out_wait);
      if (outcome && outcome->has_value() && (*outcome)->has_value()) {
        jobs.drag_out_files.emplace(id, std::move(**(*outcome)));
      }
    }
    if (auto prepared = jobs.drag_out_files.find(id); prepared != jobs.drag_out_files.end()) {
      paths.push_back(prepared->second);
    }
  }
  if (paths.empty()) return std::nullopt;
  return paths;
}

DragOutFiles drag_out_files_of(std::weak_ptr<RunningJobs> jobs) {
  return [jobs = std::move(jobs)](const std::vector<std::uint64_t>& ids)
             -> std::optional<std::vector<fs::path>> {
    const std::shared_ptr<RunningJobs> running = jobs.lock();
    if (!running) return std::nullopt;
    return collect_drag_out_files(*running, ids);
  };
}

}  // namespace lumora::app
