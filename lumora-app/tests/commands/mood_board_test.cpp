// Mood boards of the selection, the Favorites and Downloads lists and a collection: the
// export asked for, its folder and title, and what its outcome shows.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "lumora/app/commands/mood_board.hpp"
#include "shell/commands_fixture.hpp"

namespace lumora::app {
namespace {

using testing::CommandView;
using testing::effects_of;
using testing::photo;
using testing::photos;
namespace fs = std::filesystem;

// Pairs the items with their credits in list order. The expected export is built with item_credit
// itself, so the tests check which photos are handed over and in which order, not how a credit is
// put together.
std::vector<std::pair<Item, ItemCredit>> with_credits(const AppState& state,
                                                      const std::vector<Item>& items) {
  std::vector<std::pair<Item, ItemCredit>> board;
  for (const Item& item : items) board.emplace_back(item, item_credit(state, item));
  return board;
}

TEST(BuildMoodBoard, AnEmptyListStartsNothing) {
  CommandView c;
  AppState& state = c.state();
  state.items = {photo(1)};  // listed, but none selected
  EXPECT_TRUE(c.t.update(msg::BuildMoodBoard{BoardOf::Selection}).empty());
  // The view mode is still the default here, so the listed photo does not count as the content of
  // a collection.
  EXPECT_TRUE(c.t.update(msg::BuildMoodBoard{BoardOf::Collection}).empty())
      << "not a collection view";
  // For these two lists the empty case is a list without items, not a missing selection, so the
  // photo listed above has to go first.
  state.items.clear();
  EXPECT_TRUE(c.t.update(msg::BuildMoodBoard{BoardOf::Favorites}).empty());
  EXPECT_TRUE(c.t.update(msg::BuildMoodBoard{BoardOf::Downloads}).empty());
}

TEST(BuildMoodBoard, EachListHasItsTitleAndFolder) {
  // Title and folder are separate columns because they can differ: the slash in "Trips/2026" would
  // split the path into two folders, so the folder is named "Trips_2026" while the title keeps the
  // slash.
  struct Row {
    const char* name;
    BoardOf of;
    const char* title;
    const char* folder;
  };
  const Row rows[] = {
      {"the selection, on the clock's UTC date", BoardOf::Selection, "Selection 2026-12-13",
       "Selection 2026-12-13"},
      {"favourites", BoardOf::Favorites, "Favorites", "Favorites"},
      {"downloads", BoardOf::Downloads, "Downloads", "Downloads"},
      {"a collection, its folder name made safe", BoardOf::Collection, "Trips/2026", "Trips_2026"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CommandView c;
    AppState& state = c.state();
    state.items = photos(1, 3);
    state.selection = {1, 2, 3};
    state.collections = {Collection{.id = 5, .title = "Trips/2026"}};
    // The id must match the collection put in the state above, since the expected title is that
    // collection's title.
    if (row.of == BoardOf::Collection) state.view_mode = lumora::view::Collection{.id = 5};
    const fs::path folder = c.folder() / "Mood boards" / row.folder;
    // The folder helper is checked by itself first. A mismatch ends the whole test here, so the
    // comparison below can rely on the path.
    ASSERT_EQ(mood_board_folder(c.folder(), row.title), folder);
    // The toast comes before the export, and its count is the number of photos handed over.
    EXPECT_EQ(c.t.update(msg::BuildMoodBoard{row.of}),
              effects_of(step::Toast{"Building mood board: 3 photos"},
                         step::ExportMoodBoard{.board_folder = folder,
                                               .title = row.title,
                                               .photos = with_credits(state, photos(1, 3))}));
  }
}

TEST(BuildMoodBoard, TheSelectionBoardCarriesTheUtcDate) {
  using namespace std::chrono;
  struct Row {
    const char* name;
    system_clock::time_point now;
    const char* title;
  };
  // 1797201000 seconds are 20800 whole days and 81000 seconds, which is 22:30 on 2026-12-13. The
  // last row lies a full day before the epoch, yet its title is not 1969-12-31: earlier times are
  // held at the first day.
  const Row rows[] = {
      // 00:30 on the 14th two hours east of UTC is still the 13th in UTC.
      {"late evening in UTC", system_clock::time_point(seconds(1797201000)),
       "Selection 2026-12-13"},
      {"the epoch", system_clock::time_point(seconds(0)), "Selection 1970-01-01"},
      {"a clock before the epoch", system_clock::time_point(seconds(-86400)),
       "Selection 1970-01-01"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(selection_board_title(row.now), row.title);
  }
}

TEST(MoodBoardBuilt, ReportsEachOutcome) {
  const fs::path html = "/boards/Favorites/board.html";
  // A board that was saved is shown by revealing the HTML file the message names, so both rows
  // with a path share this step.
  const step::OpenPath reveal{.kind = ShellOpenKind::Reveal, .path = html};
  struct Row {
    const char* name;
    msg::MoodBoardBuilt built;
    ShellEffects expected;
  };
  // The path tells success from failure, not the photo count: 0 photos with a path is still a
  // saved board, while a message without one gives the error toast and reveals nothing. The
  // skipped part of the text appears when the count is not zero, as in the second row.
  const Row rows[] = {
      {"all photos on the board", msg::MoodBoardBuilt{.html_path = html, .photos = 3},
       effects_of(step::Toast{"Mood board saved: 3 photos"}, reveal)},
      {"every photo skipped", msg::MoodBoardBuilt{.html_path = html, .photos = 0, .skipped = 5},
       effects_of(step::Toast{"Mood board saved: 0 photos, 5 skipped"}, reveal)},
      {"the export failed or ended abnormally", msg::MoodBoardBuilt{},
       effects_of(step::Toast{"Could not build the mood board"})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CommandView c;
    EXPECT_EQ(c.t.update(row.built), row.expected);
  }
}

}  // namespace
}  // namespace lumora::app
