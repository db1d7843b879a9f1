// A photo's file in the download folder: copied as an image, opened, revealed or shared, each
// fetched only when it is missing and recorded again; the context menus that lead there.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shell/commands_fixture.hpp"

namespace lumora::app {
namespace {

using testing::CommandView;
using testing::effects_of;
using testing::entry_for;
using testing::photo;
namespace fs = std::filesystem;

using testing::download_error;

const uikit::ClipboardImage two_pixels{
    .width = 2, .height = 1, .rgba = {255, 0, 0, 255, 0, 0, 255, 128}};

// update returns the steps to be run and does not run them here, so the file stays missing until
// the test writes it. The load step is the same in both cases; only the toast depends on the file.
TEST(CopyPhoto, AMissingFileIsAnnouncedAPresentOneIsNot) {
  CommandView c;
  const step::LoadPhotoImage load{.item = photo(5), .folder = c.folder()};
  EXPECT_EQ(c.t.update(msg::CopyPhoto{photo(5)}),
            effects_of(step::Toast{"Download started"}, load));
  lumora::testing::write_bytes(c.folder() / "5.jpg", "bytes");
  EXPECT_EQ(c.t.update(msg::CopyPhoto{photo(5)}), effects_of(load));
  // A folder of that name is no file.
  fs::create_directories(c.folder() / "6.jpg");
  // Two steps mean the toast and the load, as for a missing file.
  EXPECT_EQ(c.t.update(msg::CopyPhoto{photo(6)}).steps.size(), 2u);
}

// The order of the steps is part of the check: metadata and ledger come before the clipboard, so
// the photo is recorded even if the clipboard then refuses. The outcome of the write comes back as
// a message of its own, which is why the success toast is not among the first steps.
TEST(CopyPhoto, TheLoadedImageIsRecordedThenWritten) {
  CommandView c;
  const fs::path file = c.folder() / "5.jpg";
  const Entry entry = entry_for(c.state(), photo(5), file);
  EXPECT_EQ(c.t.update(msg::PhotoImageLoaded{.item = photo(5), .path = file, .image = two_pixels}),
            effects_of(step::WriteMetadata{entry}, step::SaveLedger{},
                       step::WriteClipboardImage{two_pixels}));
  EXPECT_EQ(c.t.update(msg::ClipboardImageWritten{.written = true}),
            effects_of(step::Toast{"Image copied to clipboard"}));
  EXPECT_EQ(c.t.update(msg::ClipboardImageWritten{.written = false}),
            effects_of(step::Toast{download_error}))
      << "the clipboard refused";
}

// A message with neither path nor image is how a failed load is reported. It gives the error toast
// alone, with no metadata or ledger step.
TEST(CopyPhoto, AFetchOrDecodeThatFailedRecordsNothing) {
  CommandView c;
  EXPECT_EQ(c.t.update(msg::PhotoImageLoaded{.item = photo(5)}),
            effects_of(step::Toast{download_error}));
  EXPECT_TRUE(c.state().ledger_entries.empty());
}

TEST(PhotoFile, EachContextCommandFetchesForItsUse) {
  struct Row {
    ContextCommand command;
    FileUse use;
  };
  const Row rows[] = {{ContextCommand::Open, FileUse::Open},
                      {ContextCommand::Reveal, FileUse::Reveal},
                      {ContextCommand::Share, FileUse::Share}};
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.use));
    // Each row needs 3.jpg to be missing at first; a file left by the row before would take away
    // the expected toast.
    CommandView c;
    // Set directly in place of opening a menu. Running a command leaves it set, so the second
    // command below acts on the same photo without setting it again.
    c.view().popups.context_menu_item = photo(3);
    const step::FetchPhotoFile fetch{.item = photo(3), .use = row.use, .folder = c.folder()};
    EXPECT_EQ(c.t.update(msg::RunContextCommand{row.command}),
              effects_of(step::Toast{"Download started"}, fetch));
    lumora::testing::write_bytes(c.folder() / "3.jpg", "photo");
    EXPECT_EQ(c.t.update(msg::RunContextCommand{row.command}), effects_of(fetch))
        << "present: no toast";
  }
}

TEST(PhotoFile, OpenAndRevealActOnTheFileAfterRecordingIt) {
  struct Row {
    FileUse use;
    ShellOpenKind kind;
  };
  for (const Row& row :
       {Row{FileUse::Open, ShellOpenKind::File}, Row{FileUse::Reveal, ShellOpenKind::Reveal}}) {
    SCOPED_TRACE(static_cast<int>(row.use));
    CommandView c;
    const fs::path file = c.folder() / "3.jpg";
    // An earlier entry of the photo gets a new time.
    c.state().ledger_entries = LedgerEntries{
        Entry{.item = photo(3), .path = file, .downloaded_at = "2000-01-01T00:00:00Z"}};
    // Built for the same photo and path as the old entry, but with the new time that the update is
    // expected to record.
    const Entry entry = entry_for(c.state(), photo(3), file);
    EXPECT_EQ(c.t.update(msg::PhotoFileReady{.item = photo(3), .use = row.use, .path = file}),
              effects_of(step::WriteMetadata{entry}, step::SaveLedger{},
                         step::OpenPath{.kind = row.kind, .path = file}));
    // Exactly one entry: the one from 2000 is replaced, not kept beside the new one.
    EXPECT_EQ(c.state().ledger_entries.to_vector(), std::vector<Entry>{entry});
  }
}

// The message is printed inside update itself, so the capture needs to surround only that call.
// The file is still recorded, but no OpenPath step follows.
TEST(PhotoFile, ShareRecordsTheFileAndSaysSharingIsUnavailable) {
  CommandView c;
  const fs::path file = c.folder() / "4.jpg";
  const Entry entry = entry_for(c.state(), photo(4), file);
  ::testing::internal::CaptureStderr();
  const ShellEffects effects =
      c.t.update(msg::PhotoFileReady{.item = photo(4), .use = FileUse::Share, .path = file});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "share: no share sheet on this platform\n");
  EXPECT_EQ(effects, effects_of(step::WriteMetadata{entry}, step::SaveLedger{},
                                step::Toast{"Sharing is not available here"}));
}

// A ready message without a path means the fetch failed, so nothing is recorded or opened. A shell
// action that fails has its own text, and one that succeeds says nothing.
TEST(PhotoFile, AFailedFetchOrShellActionToasts) {
  CommandView c;
  EXPECT_EQ(c.t.update(msg::PhotoFileReady{.item = photo(3), .use = FileUse::Open}),
            effects_of(step::Toast{download_error}));
  EXPECT_TRUE(c.state().ledger_entries.empty());
  EXPECT_EQ(c.t.update(msg::PathOpened{.opened = false}),
            effects_of(step::Toast{"Could not open it, sorry"}));
  EXPECT_TRUE(c.t.update(msg::PathOpened{.opened = true}).empty());
}

TEST(OpenDownloadFolder, OpensTheFolderItself) {
  CommandView c;
  EXPECT_EQ(c.t.update(msg::OpenDownloadFolder{}),
            effects_of(step::OpenPath{.kind = ShellOpenKind::Folder, .path = c.folder()}));
}

TEST(ContextMenu, IsShownForTheListedPhotoAndRemembersIt) {
  CommandView c;
  AppState& state = c.state();
  state.items = {photo(3), photo(4)};
  // Makes the listed photo differ from a fresh photo(4), so the comparison below shows that the
  // menu remembers the item as it stands in the list.
  state.items[1].description = "as listed now";
  // Favorites are kept as strings while item ids are numbers: "3" has to match id 3, which gets
  // the favorite menu, and photo 4 gets the plain one.
  state.favorite_ids = {"3"};
  EXPECT_EQ(c.t.update(msg::ShowCardMenu{.item_id = 3, .at = {10, 20}}),
            effects_of(step::ShowMenu{.menu = MenuKind::FavoriteItem, .at = {10, 20}}));
  EXPECT_EQ(c.t.update(msg::ShowCardMenu{.item_id = 4, .at = {30, 40}}),
            effects_of(step::ShowMenu{.menu = MenuKind::Item, .at = {30, 40}}));
  EXPECT_EQ(c.view().popups.context_menu_item, state.items[1]);
  EXPECT_EQ(c.view().popups.share_anchor, (uikit::Point{30, 40}));
  // An unknown id shows no menu and leaves the photo remembered before it, as the next line
  // checks.
  EXPECT_TRUE(c.t.update(msg::ShowCardMenu{.item_id = 99}).empty()) << "not listed";
  EXPECT_EQ(c.view().popups.context_menu_item, state.items[1]);

  // The opened photo's menu is for the photo as it was drawn.
  Item drawn = photo(7);
  // This message carries the item itself, so photo 7 gets its menu although the list holds only 3
  // and 4.
  EXPECT_EQ(c.t.update(msg::ShowPhotoMenu{.item = drawn, .at = {5, 6}}),
            effects_of(step::ShowMenu{.menu = MenuKind::Item, .at = {5, 6}}));
  EXPECT_EQ(c.view().popups.context_menu_item, drawn);
}

// A new view has no remembered photo. Every command listed here must then return no steps at all,
// not even a toast.
TEST(ContextMenu, ACommandWithoutAPhotoDoesNothing) {
  CommandView c;
  for (const ContextCommand command :
       {ContextCommand::Download, ContextCommand::ToggleFavorite, ContextCommand::CopyImage,
        ContextCommand::CopyCredit, ContextCommand::Open, ContextCommand::Reveal,
        ContextCommand::Share, ContextCommand::OpenFullUrl, ContextCommand::OpenPreviewUrl}) {
    SCOPED_TRACE(static_cast<int>(command));
    EXPECT_TRUE(c.t.update(msg::RunContextCommand{command}).empty());
  }
}

}  // namespace
}  // namespace lumora::app
