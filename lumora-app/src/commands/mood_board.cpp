#include "lumora/app/app/mood_board_commands.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <optional>
#include <utility>

#include "lumora/app/app/file_commands.hpp"
#include "lumora/app/app/root_operations.hpp"
#include "lumora/app/app/toasts.hpp"
#include "lumora/app/http/image_cache.hpp"
#include "lumora/app/moodboard/command.hpp"
#include "lumora/core/records/entry.hpp"
#include "lumora/core/settings/history.hpp"
#include "lumora/core/state/selection.hpp"

namespace lumora::app {

void build_mood_board(Lumora& view, std::string title, std::vector<Item> photos) {
  std::optional<moodboard::MoodBoardStart> started = moodboard::build_mood_board(
      std::move(title), std::move(photos), view.state, effective_download_folder(view.settings),
      view.download_client, http::image_cache_folder());
  if (!started) return;
  show_toast(view, std::move(started->message));
  view.hand_back.await(std::move(started->task), finish_mood_board);
}

std::string selection_board_title(std::chrono::system_clock::time_point now) {
  const auto since_epoch =
      std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  const std::uint64_t seconds = since_epoch < 0 ? 0 : static_cast<std::uint64_t>(since_epoch);
  const std::string stamp = format_utc_timestamp(seconds);
  // The date is everything before the "T": the year may have more than four digits.
  return "Selection " + stamp.substr(0, stamp.find('T'));
}

void build_selection_mood_board(Lumora& view) {
  build_mood_board(view, selection_board_title(std::chrono::system_clock::now()),
                   selected_items(view.state));
}

void build_downloads_mood_board(Lumora& view) {
  build_mood_board(view, "Downloads", view.state.items);
}

void build_favorites_mood_board(Lumora& view) {
  build_mood_board(view, "Favorites", view.state.items);
}

void finish_mood_board(Lumora& view, Result<Result<moodboard::MoodBoardResult>> outcome) {
  if (!outcome.has_value()) {
    show_toast(view, "Could not build the mood board");
    return;
  }
  if (!outcome->has_value()) {
    std::fprintf(stderr, "mood board: %s\n", outcome->error().message.c_str());
    show_toast(view, "Could not build the mood board");
    return;
  }
  const moodboard::MoodBoardResult& board = **outcome;
  show_toast(view, board.skipped == 0 ? fmt::format("Mood board saved: {} photos", board.photos)
                                      : fmt::format("Mood board saved: {} photos, {} skipped",
                                                    board.photos, board.skipped));
  open_path(view, ShellOpenKind::Reveal, board.html_path);
}

}  // namespace lumora::app
