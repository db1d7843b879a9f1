// The download commands and their outcomes: the toasts, the folders of the list downloads, the
// ledger entries (newest first, one per photo) with a ledger save and a metadata file each.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/commands_fixture.hpp"

namespace lumora::app {
namespace {

using testing::CommandView;
using testing::effects_of;
using testing::entry_for;
using testing::ids_of;
using testing::photo;
using testing::photos;
namespace fs = std::filesystem;

using testing::download_error;

// Gives messages to update and compares the effects it returns and the changed ledger, without any
// transfer taking place. A start command answers with a toast and a step that names the photos and
// the folder. The tests then play the part of the finished job by sending the outcome message
// themselves. That message puts the entries in the state's ledger and returns the metadata, save
// and toast steps. Entries are expected through entry_for, which works from the same state the
// command has just used.
TEST(DownloadPhoto, TheSamePhotoTwiceGivesBothToastsTwiceAndOneEntry) {
  CommandView c;
  AppState& state = c.state();
  state.sources = {Source{.id = 3, .title = "Lake", .url = std::nullopt}};
  Item item = photo(7);
  item.source_id = 3;
  const fs::path file = c.folder() / "7.jpg";

  EXPECT_EQ(
      c.t.update(msg::DownloadPhoto{item}),
      effects_of(step::Toast{"Download started 7.jpg"},
                 step::DownloadPhoto{.item = item, .file_name = "7.jpg", .folder = c.folder()}));
  // The expected entry is built by a helper from the state. The assertion after it checks the
  // helper's source, so a source missing on both sides cannot pass as equal.
  const Entry entry = entry_for(state, item, file);
  ASSERT_EQ(entry.source, (Source{.id = 3, .title = "Lake", .url = std::nullopt}));
  // The order is part of the comparison: the metadata file, then the ledger, and the toast last.
  const ShellEffects done = effects_of(step::WriteMetadata{entry}, step::SaveLedger{},
                                       step::Toast{"Download complete 7.jpg"});
  EXPECT_EQ(c.t.update(msg::PhotoDownloaded{.item = item, .file_name = "7.jpg", .path = file}),
            done);

  // Each command fetches the file anew; the ledger keeps one entry for the photo.
  EXPECT_EQ(std::get<step::DownloadPhoto>(c.t.update(msg::DownloadPhoto{item}).steps.at(1)).item,
            item);
  // The second outcome gives exactly the same steps as the first; having the photo in the ledger
  // already changes none of them.
  EXPECT_EQ(c.t.update(msg::PhotoDownloaded{.item = item, .file_name = "7.jpg", .path = file}),
            done);
  EXPECT_EQ(state.ledger_entries.to_vector(), std::vector<Entry>{entry});
}

TEST(DownloadPhoto, AFailureOrAnAbnormalEndToastsTheErrorAndRecordsNothing) {
  CommandView c;
  // No path is set in this outcome, and that is what marks the download as failed. The toast does
  // not name the file.
  EXPECT_EQ(c.t.update(msg::PhotoDownloaded{.item = photo(1), .file_name = "1.jpg"}),
            effects_of(step::Toast{download_error}));
  // With ended set to false the counts are ignored, and the single error toast replaces the
  // "Download complete" line.
  EXPECT_EQ(c.t.update(msg::PhotosDownloaded{.ended = false}),
            effects_of(step::Toast{download_error}));
  EXPECT_TRUE(c.state().ledger_entries.empty());
}

TEST(DownloadSelection, StartsWithTheCountAndAnEmptySelectionDoesNothing) {
  CommandView c;
  AppState& state = c.state();
  state.items = photos(1, 4);
  EXPECT_TRUE(c.t.update(msg::DownloadSelection{}).empty()) << "nothing selected";
  // Selected as 3, then 1, but the expected step lists 1 before 3.
  state.selection = {3, 1};
  EXPECT_EQ(c.t.update(msg::DownloadSelection{}),
            effects_of(step::Toast{"Download started: 2 photos"},
                       step::DownloadPhotos{.items = {photo(1), photo(3)}, .folder = c.folder()}))
      << "in list order, into the download folder itself";
  // The selection still holds two ids here. The favorites command goes by the listed photos, so an
  // empty list is enough to stop it.
  state.items.clear();
  EXPECT_TRUE(c.t.update(msg::DownloadFavorites{}).empty()) << "an empty list";
}

TEST(PhotosDownloaded, ToastsTheCountsAndRecordsWhatCameThrough) {
  struct Row {
    const char* name;
    std::vector<std::uint64_t> downloaded;  // in finishing order
    std::size_t failed;
    const char* complete;
  };
  const Row rows[] = {
      {"one photo", {1}, 0, "Download complete 1 photos"},
      {"one of three fails", {3, 1}, 1, "Download complete 2 photos, 1 failed"},
      {"all fail", {}, 2, "Download complete 0 photos, 2 failed"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CommandView c;
    // The counts travel in the message beside the list of finished photos, so a test has to keep
    // succeeded equal to the length of that list.
    msg::PhotosDownloaded done{.succeeded = row.downloaded.size(), .failed = row.failed};
    for (const std::uint64_t id : row.downloaded) {
      done.downloaded.emplace_back(photo(id),
                                   c.folder() / "Picked" / (std::to_string(id) + ".jpg"));
    }
    const ShellEffects effects = c.t.update(done);
    EXPECT_EQ(testing::steps_of<step::Toast>(effects.steps),
              std::vector<step::Toast>{step::Toast{row.complete}});
    // A batch that brought nothing through does not touch the ledger, so it asks for no save at
    // all.
    EXPECT_EQ(testing::steps_of<step::SaveLedger>(effects.steps).size(),
              row.downloaded.empty() ? 0u : 1u)
        << "one save for the batch";
    EXPECT_EQ(testing::steps_of<step::WriteMetadata>(effects.steps).size(), row.downloaded.size());
    // Each photo is put in front of those recorded before it. Finishing as 3, 1 therefore leaves
    // the ledger as 1, 3.
    const std::vector<std::uint64_t> newest_first(row.downloaded.rbegin(), row.downloaded.rend());
    EXPECT_EQ(ids_of(c.state().ledger_entries), newest_first);
  }
}

TEST(PhotosDownloaded, RecordsInFinishingOrderAndSavesOnce) {
  CommandView c;
  AppState& state = c.state();
  // An earlier download of photo 2 stands in the ledger; the new one replaces it.
  const Entry earlier{
      .item = photo(2), .path = "/old/2.jpg", .downloaded_at = "2020-01-01T00:00:00Z"};
  state.ledger_entries = LedgerEntries{earlier};
  const auto path = [&](std::uint64_t id) { return c.folder() / (std::to_string(id) + ".jpg"); };
  msg::PhotosDownloaded done{.succeeded = 3};
  // Photo 2 finishes last, although its earlier entry was the first in the ledger.
  for (const std::uint64_t id : {3, 1, 2}) done.downloaded.emplace_back(photo(id), path(id));

  const ShellEffects effects = c.t.update(done);
  const Entry third = entry_for(state, photo(3), path(3));
  const Entry first = entry_for(state, photo(1), path(1));
  const Entry second = entry_for(state, photo(2), path(2));
  // The metadata steps keep the finishing order 3, 1, 2, while the ledger below has it reversed.
  // The one save comes after all of them.
  EXPECT_EQ(effects, effects_of(step::WriteMetadata{third}, step::WriteMetadata{first},
                                step::WriteMetadata{second}, step::SaveLedger{},
                                step::Toast{"Download complete 3 photos"}));
  // Three entries and not four: the one at /old/2.jpg has been replaced, and photo 2 moved to the
  // front with its new path.
  EXPECT_EQ(state.ledger_entries.to_vector(), (std::vector<Entry>{second, first, third}))
      << "the last to finish is first";
}

TEST(DownloadFavoritesAndCollection, GoIntoTheirFoldersWithTheirMessages) {
  CommandView c;
  AppState& state = c.state();
  state.items = photos(1, 2);

  const fs::path favorites = c.folder() / "Favorites";
  // The folder in the toast and the folder in the step have to be the same path, so both are built
  // from one value.
  EXPECT_EQ(c.t.update(msg::DownloadFavorites{}),
            effects_of(step::Toast{"Favorites would be downloaded to " + favorites.string()},
                       step::DownloadPhotos{.items = photos(1, 2), .folder = favorites}));

  EXPECT_TRUE(c.t.update(msg::DownloadCollection{}).empty()) << "not a collection view";

  // The folder name is made safe; the message keeps the title.
  state.collections = {Collection{.id = 5, .title = " . .. "}};
  state.view_mode = lumora::view::Collection{.id = 5};
  // Dots and spaces alone give no usable folder name, so the folder falls back to this fixed one.
  const fs::path collection = c.folder() / "Collection";
  EXPECT_EQ(c.t.update(msg::DownloadCollection{}),
            effects_of(step::Toast{"Collection  . ..  is currently being downloaded to " +
                                   collection.string()},
                       step::DownloadPhotos{.items = photos(1, 2), .folder = collection}));

  // Only collection 5 is in the state, so this view has no title to work with and the command
  // returns no steps.
  state.view_mode = lumora::view::Collection{.id = 6};
  EXPECT_TRUE(c.t.update(msg::DownloadCollection{}).empty()) << "its record is unknown";
}

TEST(DownloadPhoto, FromTheContextMenuOnACopyOfItsPhoto) {
  CommandView c;
  // The state lists no photos in this test, so the download can only take the one stored with the
  // menu.
  c.view().popups.context_menu_item = photo(9);
  EXPECT_TRUE(std::holds_alternative<step::DownloadPhoto>(
      c.t.update(msg::RunContextCommand{ContextCommand::Download}).steps.at(1)));
  EXPECT_EQ(c.view().popups.context_menu_item, photo(9)) << "kept for the next command";
  c.view().popups.context_menu_item.reset();
  // With no stored photo the command has nothing to work on and returns no steps, not even a
  // toast.
  EXPECT_TRUE(c.t.update(msg::RunContextCommand{ContextCommand::Download}).empty());
}

}  // namespace
}  // namespace lumora::app
