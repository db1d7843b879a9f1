#pragma once

// Where a mood board goes and what the selection's board is called.

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace lumora::app {

// download folder / "Mood boards" / collection_folder_name(title).
std::filesystem::path mood_board_folder(const std::filesystem::path& download_folder,
                                        std::string_view title);

// "Selection " and the UTC date of `now` ("Selection 2026-12-13"); a clock before 1970 gives
// 1970-01-01.
std::string selection_board_title(std::chrono::system_clock::time_point now);

}  // namespace lumora::app
