#pragma once

// Starting a mood-board export from the window's list: credits from the state, the folder
// under the download folder, the task on the network runtime. The root view shows the message
// and hands the task's outcome back to the UI thread.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "lumora/api/client/records.hpp"
#include "lumora/api/net/http.hpp"
#include "lumora/api/net/runtime.hpp"
#include "lumora/app/http/image_cache.hpp"
#include "lumora/app/moodboard/export.hpp"
#include "lumora/core/state/app_state.hpp"

namespace lumora::app::moodboard {

struct MoodBoardStart {
  std::filesystem::path board_folder{};  // download folder / "Mood boards" / folder of the title
  std::string message{};                 // "Building mood board: {} photos"
  net::JoinHandle<Result<MoodBoardResult>> task;
};

// download folder / "Mood boards" / collection_folder_name(title).
std::filesystem::path mood_board_folder(const std::filesystem::path& download_folder,
                                        std::string_view title);

// None, and nothing started, for an empty list. The task owns copies of everything.
std::optional<MoodBoardStart> build_mood_board(std::string title, std::vector<Item> photos,
                                               const AppState& state,
                                               const std::filesystem::path& download_folder,
                                               net::HttpClient download_client,
                                               http::CacheFolder image_cache_folder);

}  // namespace lumora::app::moodboard
