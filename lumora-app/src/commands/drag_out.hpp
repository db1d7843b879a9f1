#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "lumora/app/shell/lumora.hpp"

namespace lumora::app {

// How long the UI thread waits for one photo still on its way.
inline constexpr std::chrono::nanoseconds drag_out_wait = std::chrono::milliseconds(2500);

// Waits for each id's job still running, at most drag_out_wait each (a job that fails or runs
// over is dropped and may be prepared again); then the prepared files of `ids` in their order.
// None, not an empty list, when no id has a file.
std::optional<std::vector<std::filesystem::path>> collect_drag_out_files(
    RunningJobs& jobs, const std::vector<std::uint64_t>& ids);

// The views' road to collect_drag_out_files; none once the jobs are gone.
DragOutFiles drag_out_files_of(std::weak_ptr<RunningJobs> jobs);

}  // namespace lumora::app
