#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "lumora/app/shell/lumora.hpp"

namespace lumora::app {

// How long a drag out of the window waits, in all, for the photos still on their way.
inline constexpr std::chrono::nanoseconds drag_out_wait = std::chrono::milliseconds(2500);

// Waits on the UI thread with its events running until done() or the time-out.
using WaitInLoop =
    std::function<bool(const std::function<bool()>& done, std::chrono::nanoseconds timeout)>;

// Waits for the jobs of `ids` still running, at most drag_out_wait for all of them together,
// through `wait` (a job that fails or runs over is dropped and may be prepared again); then the
// prepared files of `ids` in their order. None, not an empty list, when no id has a file.
std::optional<std::vector<std::filesystem::path>> collect_drag_out_files(
    RunningJobs& jobs, const std::vector<std::uint64_t>& ids, const WaitInLoop& wait);

// The views' road to collect_drag_out_files; none once the jobs are gone.
DragOutFiles drag_out_files_of(std::weak_ptr<RunningJobs> jobs, WaitInLoop wait);

}  // namespace lumora::app
