/*
 * Starts the building of a mood board from chosen photos. The credits, the folder and the progress
 * message are worked out at the call; write_mood_board then runs as a task on the network runtime,
 * and its handle goes back in MoodBoardStart.
 */
#include "lumora/app/moodboard/command.hpp"

#include <utility>

#include "lumora/core/downloads/photo_downloads.hpp"
#include "lumora/core/state/library.hpp"

namespace lumora::app::moodboard {

std::filesystem::path mood_board_folder(const std::filesystem::path& download_folder,
                                        std::string_view title) {
  return download_folder / "Mood boards" / collection_folder_name(title);
}

std::optional<MoodBoardStart> build_mood_board(std::string title, std::vector<Item> photos,
                                               const AppState& state,
                                               const std::filesystem::path& download_folder,
                                               net::HttpClient download_client,
                                               http::CacheFolder image_cache_folder) {
  // No photos means no task, no folder and no message.
  if (photos.empty()) return std::nullopt;
  BoardInput input;
  input.reserve(photos.size());
  for (Item& item : photos) {
    // The credit is read from the item before the item is moved away, and now rather than in the
    // task, which holds no reference to the state.
    ItemCredit credit = item_credit(state, item);
    input.emplace_back(std::move(item), std::move(credit));
  }
  // The folder needs the title and the message needs the photo count, so both come before the
  // moves into the task.
  std::filesystem::path folder = mood_board_folder(download_folder, title);
  std::string message = "Building mood board: " + std::to_string(input.size()) + " photos";
  auto task = net::network_runtime().spawn(
      write_mood_board(folder, std::move(title), std::move(input), std::move(download_client),
                       std::move(image_cache_folder)));
  return MoodBoardStart{
      .board_folder = std::move(folder), .message = std::move(message), .task = std::move(task)};
}

}  // namespace lumora::app::moodboard
