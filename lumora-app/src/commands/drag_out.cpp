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
                                                            const std::vector<std::uint64_t>& ids,
                                                            const WaitInLoop& wait) {
  // The ended jobs' files are taken; true when none of `ids` is still on its way. Looked up
  // afresh each time: the waiting runs the events, and a message may start other jobs.
  const auto harvest = [&jobs, &ids] {
    bool all_ended = true;
    for (const std::uint64_t id : ids) {
      const auto running = jobs.drag_out_tasks.find(id);
      if (running == jobs.drag_out_tasks.end()) continue;
      std::optional<Result<Result<fs::path>>> outcome = running->second.wait_for({});
      if (!outcome) {
        all_ended = false;
        continue;
      }
      if (outcome->has_value() && (*outcome)->has_value()) {
        jobs.drag_out_files.emplace(id, std::move(**(*outcome)));
      }
      jobs.drag_out_tasks.erase(id);
    }
    return all_ended;
  };
  // One deadline for the whole drag; the window keeps answering while it waits.
  if (!harvest() && wait) (void)wait(harvest, drag_out_wait);
  // Those still on their way go on unobserved and may be prepared again.
  for (const std::uint64_t id : ids) jobs.drag_out_tasks.erase(id);
  std::vector<fs::path> paths;
  for (const std::uint64_t id : ids) {
    if (auto prepared = jobs.drag_out_files.find(id); prepared != jobs.drag_out_files.end()) {
      paths.push_back(prepared->second);
    }
  }
  if (paths.empty()) return std::nullopt;
  return paths;
}

DragOutFiles drag_out_files_of(std::weak_ptr<RunningJobs> jobs, WaitInLoop wait) {
  return [jobs = std::move(jobs), wait = std::move(wait)](const std::vector<std::uint64_t>& ids)
             -> std::optional<std::vector<fs::path>> {
    const std::shared_ptr<RunningJobs> running = jobs.lock();
    if (!running) return std::nullopt;
    return collect_drag_out_files(*running, ids, wait);
  };
}

}  // namespace lumora::app
