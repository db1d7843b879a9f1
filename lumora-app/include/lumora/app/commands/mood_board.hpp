#pragma once

// The mood-board command of the root view: the board of the selection, of the Downloads or
// Favorites list, or of any titled list; the export runs on the network runtime and its
// outcome comes back as a toast and the board page shown in the file manager.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "lumora/api/client/records.hpp"
#include "lumora/api/result.hpp"
#include "lumora/app/app/lumora.hpp"
#include "lumora/app/moodboard/export.hpp"

namespace lumora::app {

// UI thread: nothing for an empty list. Otherwise toasts "Building mood board: {} photos" and
// starts the export into download folder / "Mood boards" / the title's folder name.
void build_mood_board(Lumora& view, std::string title, std::vector<Item> photos);

// "Selection " and the UTC date of `now` ("Selection 2026-12-13"); a clock before 1970 gives
// 1970-01-01.
std::string selection_board_title(std::chrono::system_clock::time_point now);

void build_selection_mood_board(Lumora& view);  // the selected photos, in list order
void build_downloads_mood_board(Lumora& view);  // the whole current list, "Downloads"
void build_favorites_mood_board(Lumora& view);  // the whole current list, "Favorites"

// UI thread, when the export has ended: the outer failure is an export that ended abnormally.
// Success toasts the counts and reveals "board.html"; an export error is printed as
// "mood board: ..." and toasted "Could not build the mood board".
void finish_mood_board(Lumora& view, Result<Result<moodboard::MoodBoardResult>> outcome);

}  // namespace lumora::app
