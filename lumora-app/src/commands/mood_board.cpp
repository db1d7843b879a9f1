// Mood boards of the selection, the Favorites and Downloads lists and a collection.

#include "lumora/app/commands/mood_board.hpp"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/common.hpp"
#include "commands/handlers.hpp"
#include "lumora/app/shell/texts.hpp"
#include "lumora/core/downloads/photo_downloads.hpp"
#include "lumora/core/records/entry.hpp"
#include "lumora/core/state/library.hpp"
#include "lumora/core/state/selection.hpp"

namespace lumora::app {
namespace {

// Nothing for an empty list. Otherwise "Building mood board: {} photos" and the export into
// download folder / "Mood boards" / the title's folder name, with each photo's credit.
ShellEffects build_mood_board(const Lumora& view, std::string title, std::vector<Item> photos) {
  if (photos.empty()) return {};
  std::vector<std::pair<Item, ItemCredit>> board;
  board.reserve(photos.size());
  for (Item& item : photos) {
    ItemCredit credit = item_credit(view.core.state, item);
    board.emplace_back(std::move(item), std::move(credit));
  }
  ShellEffects fx;
  fx.toast(fmt::format("Building mood board: {} photos", board.size()));
  fx.add(step::ExportMoodBoard{.board_folder = mood_board_folder(download_folder(view), title),
                               .title = std::move(title),
                               .photos = std::move(board)});
  return fx;
}

}  // namespace

std::filesystem::path mood_board_folder(const std::filesystem::path& download_folder,
                                        std::string_view title) {
  return download_folder / "Mood boards" / collection_folder_name(title);
}

std::string selection_board_title(std::chrono::system_clock::time_point now) {
  const auto since_epoch =
      std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  const std::uint64_t seconds = since_epoch < 0 ? 0 : static_cast<std::uint64_t>(since_epoch);
  const std::string stamp = format_utc_timestamp(seconds);
  // The date is everything before the "T": the year may have more than four digits.
  return "Selection " + stamp.substr(0, stamp.find('T'));
}

ShellEffects apply(Lumora& view, msg::BuildMoodBoard m) {
  const AppState& state = view.core.state;
  switch (m.of) {
    case BoardOf::Selection:
      return build_mood_board(view, selection_board_title(clock_now(view)), selected_items(state));
    case BoardOf::Favorites:
      return build_mood_board(view, "Favorites", state.items);
    case BoardOf::Downloads:
      return build_mood_board(view, "Downloads", state.items);
    case BoardOf::Collection: {
      // Nothing once the collection left the list.
      const std::optional<Collection> shown = current_collection(state);
      if (!shown) return {};
      return build_mood_board(view, shown->title, state.items);
    }
  }
  return {};
}

// The counts toasted and "board.html" shown in the file manager; a failed export (printed by
// the job) toasts "Could not build the mood board".
ShellEffects apply(Lumora&, msg::MoodBoardBuilt m) {
  if (!m.html_path) return just_toast(std::string(mood_board_failed_text));
  ShellEffects fx;
  fx.toast(m.skipped == 0 ? fmt::format("Mood board saved: {} photos", m.photos)
                          : fmt::format("Mood board saved: {} photos, {} skipped", m.photos,
                                        m.skipped));
  fx.add(step::OpenPath{.kind = ShellOpenKind::Reveal, .path = std::move(*m.html_path)});
  return fx;
}

}  // namespace lumora::app
