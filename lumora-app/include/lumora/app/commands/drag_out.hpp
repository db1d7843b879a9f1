#pragma once

// Photos dragged out of the window arrive as real files: when a drag starts, the full photos
// are fetched into the drag-out folder; when the UI framework asks which files the drag
// carries, the ready ones are handed over, waiting a bounded time for those on their way.
// UI thread. Drag-out files are not recorded in the ledger and get no metadata file.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "lumora/app/app/lumora.hpp"

namespace lumora::app {

// How long the UI thread waits for one photo still on its way.
inline constexpr std::chrono::nanoseconds drag_out_wait = std::chrono::milliseconds(2500);

// Starts one job per id that is neither prepared nor on its way and is in the current list;
// nothing without a drag-out folder. The jobs wait for the start-up clean-up of the folder.
void prepare_drag_out_file(Lumora& view, const std::vector<std::uint64_t>& ids);

// Waits for each id's job still running, at most drag_out_wait each (a job that fails or runs
// over is dropped and may be prepared again); then the prepared files of `ids` in their order.
// None, not an empty list, when no id has a file.
std::optional<std::vector<std::filesystem::path>> collect_drag_out_files(
    Lumora& view, const std::vector<std::uint64_t>& ids);

}  // namespace lumora::app
