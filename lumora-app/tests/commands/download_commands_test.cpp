// Download commands against a loopback server: the toasts, the ledger in memory and on disk,
// the metadata files, the folders of the list downloads.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/command_fixture.hpp"
#include "lumora/app/app/download_commands.hpp"
#include "lumora/core/downloads/metadata.hpp"
#include "lumora/core/ledger/ledger.hpp"

namespace lumora::app {
namespace {

using testing::body;
using testing::CommandRoot;
using testing::read_file;
using testing::wait_until;
namespace fs = std::filesystem;

// Runs the download commands end to end: the fake server answers, the files land in a temporary
// folder, and the toasts and the ledger are compared afterwards. A command only starts the work,
// so the tests pump until the expected number of toasts is there and then read the state. The
// toast list keeps growing within a fixture, which makes those numbers cumulative. The metadata
// files are polled for separately, because a completion toast does not prove that they are
// written. Where the finishing order matters, gates on the replies control it; elsewhere the ids
// are sorted first.
std::vector<std::uint64_t> ledger_ids(const std::vector<Entry>& entries) {
  std::vector<std::uint64_t> ids;
  for (const Entry& entry : entries) ids.push_back(entry.item.id);
  return ids;
}

// The file on disk holds exactly what the state holds.
void expect_ledger_saved(CommandRoot& fixture) {
  // Guards the dereference below. A failed ASSERT leaves only this helper, and the calling test
  // carries on.
  ASSERT_TRUE(fixture.view().ledger_path.has_value());
  EXPECT_EQ(load_ledger(*fixture.view().ledger_path).entries, fixture.view().state.ledger_entries);
}

TEST(StartDownload, TheSamePhotoTwiceGivesBothToastsTwiceAndOneEntry) {
  CommandRoot fixture;
  fixture.serve(7, body("first photo bytes"));
  fixture.view().state.sources = {Source{.id = 3, .title = "Lake", .url = std::nullopt}};
  Item item = fixture.item(7);
  item.source_id = 3;

  start_download(fixture.view(), item);
  // Waits for both the start and the completion toast before the command is given again. Without
  // the wait the two downloads could overlap and mix their toasts.
  ASSERT_TRUE(fixture.pump_toasts(2));
  expect_ledger_saved(fixture);
  start_download(fixture.view(), item);
  // Four and not two, because the toasts of the first download are still in the list.
  ASSERT_TRUE(fixture.pump_toasts(4));

  EXPECT_EQ(fixture.toasts(),
            (std::vector<std::string>{"Download started 7.jpg", "Download complete 7.jpg",
                                      "Download started 7.jpg", "Download complete 7.jpg"}));
  EXPECT_EQ(fixture.server->requests().size(), 2u) << "each command fetches the file anew";
  // Both downloads end at this one path: the second gets no new name, and its toast still says
  // 7.jpg.
  const fs::path file = fixture.folder() / "7.jpg";
  EXPECT_EQ(read_file(file), "first photo bytes");
  const std::vector<Entry>& entries = fixture.view().state.ledger_entries;
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].path, file);
  // The photo carries only source id 3; the entry holds the full source found in the state under
  // that id.
  EXPECT_EQ(entries[0].source, (Source{.id = 3, .title = "Lake", .url = std::nullopt}));
  expect_ledger_saved(fixture);
  // Polled and not checked once, since the metadata file may appear later than the completion
  // toast.
  EXPECT_TRUE(wait_until([&] { return fs::exists(metadata_sidecar_path(file)); }));
}

TEST(StartDownload, AFailureShowsTheErrorToastAndRecordsNothing) {
  struct Row {
    const char* name;
    fake_service::Reply reply;
  };
  // One reply fails by its status, the other has status 200 but breaks off during the body. The
  // second shows that a good status alone does not count as a finished download.
  const Row rows[] = {
      {"not found", fake_service::Reply{.status = 404, .body = "gone"}},
      {"cut off half-way", fake_service::Reply{.status = 200,
                                               .body = std::string(4096, 'x'),
                                               .delivery = fake_service::Delivery::CutOff}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row gets its own view, server and folder, so nothing left by one failure can hide or
    // cause another.
    CommandRoot fixture;
    fixture.serve(8, row.reply);
    start_download(fixture.view(), fixture.item(8));
    ASSERT_TRUE(fixture.pump_toasts(2));
    EXPECT_EQ(fixture.toasts(),
              (std::vector<std::string>{"Download started 8.jpg",
                                        "Download error Check you internet connection"}));
    EXPECT_TRUE(fixture.view().state.ledger_entries.empty());
    // The ledger file is not even created, which an empty list in memory alone would not show.
    EXPECT_FALSE(fs::exists(*fixture.view().ledger_path));
    // No partial file is left under the final name, not even by the transfer that broke off.
    EXPECT_FALSE(fs::exists(fixture.folder() / "8.jpg"));
  }
}

TEST(StartDownload, AJobThatEndsAbnormallyShowsTheErrorToast) {
  CommandRoot fixture;
  // Calls the finishing functions directly with an error in place of a job's result. No download
  // was started, so there are no "Download started" toasts in the list.
  finish_download(fixture.view(), fixture.item(1), "1.jpg", fail(Error{"the job threw"}));
  // When the bulk job itself fails there are no counts to report, so it shows the same toast as a
  // single photo.
  finish_bulk_download(fixture.view(), fail(Error{"the job threw"}));
  EXPECT_EQ(fixture.toasts(),
            (std::vector<std::string>{"Download error Check you internet connection",
                                      "Download error Check you internet connection"}));
  EXPECT_TRUE(fixture.view().state.ledger_entries.empty());
}

TEST(DownloadItemsIntoFolder, ToastsTheCounts) {
  struct Row {
    const char* name;
    std::vector<int> statuses;  // one photo each, ids 1, 2, ...
    const char* complete;
    std::vector<std::uint64_t> recorded;
  };
  const Row rows[] = {
      {"one photo", {200}, "Download complete 1 photos", {1}},
      {"one of three fails", {200, 500, 200}, "Download complete 2 photos, 1 failed", {1, 3}},
      {"all fail", {404, 404}, "Download complete 0 photos, 2 failed", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CommandRoot fixture;
    std::vector<Item> items;
    for (std::size_t i = 0; i < row.statuses.size(); ++i) {
      // Ids count from 1 while the index counts from 0. In the row {200, 500, 200} the photo with
      // id 2 fails, which leaves ids 1 and 3 recorded.
      const std::uint64_t id = i + 1;
      fixture.serve(id, fake_service::Reply{.status = row.statuses[i], .body = "photo"});
      items.push_back(fixture.item(id));
    }
    // The start message is the caller's own text and is shown as given: it says 9 although no row
    // has more than three photos. The completion toast counts the real outcomes.
    download_items_into_folder(fixture.view(), items, "Picked", "Download started: 9 photos");
    ASSERT_TRUE(fixture.pump_toasts(2));
    EXPECT_EQ(fixture.toasts(),
              (std::vector<std::string>{"Download started: 9 photos", row.complete}));
    std::vector<std::uint64_t> recorded = ledger_ids(fixture.view().state.ledger_entries);
    // The downloads may finish in any order and the ledger follows that order, so the ids are
    // sorted before they are compared.
    std::sort(recorded.begin(), recorded.end());
    EXPECT_EQ(recorded, row.recorded);
    for (const Entry& entry : fixture.view().state.ledger_entries) {
      EXPECT_EQ(entry.path.parent_path(), fixture.folder() / "Picked");
    }
    // The row where all photos fail records nothing, so there is no saved ledger to compare.
    if (!row.recorded.empty()) expect_ledger_saved(fixture);
  }
}

TEST(DownloadItemsIntoFolder, AnEmptyListDoesNothing) {
  CommandRoot fixture;
  // The start toast is held back as well, although the caller supplied its text.
  download_items_into_folder(fixture.view(), {}, std::nullopt, "Download started: 0 photos");
  download_selected_items(fixture.view());  // nothing selected
  EXPECT_TRUE(fixture.view().toasts.empty());
  EXPECT_TRUE(fixture.server->requests().empty());
}

TEST(DownloadItemsIntoFolder, RecordsInFinishingOrderAndSavesEachTime) {
  // Seven photos, four at a time: a worker asks for the next photo only once it has noted the
  // one it finished, so each new request proves the order of the one let go before it.
  CommandRoot fixture;
  // One gate for each photo holds back its reply until the test opens it, which lets the test
  // decide who finishes first.
  std::vector<std::shared_ptr<fake_service::Gate>> gates;
  std::vector<Item> items;
  for (std::uint64_t id = 1; id <= 7; ++id) {
    gates.push_back(std::make_shared<fake_service::Gate>());
    fixture.serve(id,
                  fake_service::Reply{
                      .status = 200, .body = "photo " + std::to_string(id), .hold = gates.back()});
    items.push_back(fixture.item(id));
  }
  // An earlier download of photo 2 stands in the ledger; the new one replaces it.
  fixture.view().state.ledger_entries = {Entry{
      .item = fixture.item(2), .path = "/old/2.jpg", .downloaded_at = "2020-01-01T00:00:00Z"}};
  download_items_into_folder(fixture.view(), items, std::nullopt, "Download started: 7 photos");
  // Photos 1 to 4 are now in flight and held. Opening a gate before this point could free a reply
  // that nobody has asked for yet.
  ASSERT_TRUE(fixture.server->wait_for_requests(4, std::chrono::seconds(10)));
  std::size_t asked = 4;
  // Lets photo 3 go, then 1, then 2. Each one frees a worker that asks for the next photo, so the
  // expected request count goes 5, 6, 7.
  for (const std::uint64_t id : {3, 1, 2}) {
    gates[id - 1]->open();
    ASSERT_TRUE(fixture.server->wait_for_requests(++asked, std::chrono::seconds(10)));
  }
  // Photos 4 to 7 are still held, and this lets them finish in whatever order they like. The first
  // three have already been answered.
  for (const auto& gate : gates) gate->open();
  ASSERT_TRUE(fixture.pump_toasts(2));
  EXPECT_EQ(fixture.toasts().back(), "Download complete 7 photos");
  const std::vector<std::uint64_t> ids = ledger_ids(fixture.view().state.ledger_entries);
  // Seven and not eight: the earlier entry for photo 2 is gone.
  ASSERT_EQ(ids.size(), 7u);
  // New entries go to the front, so the three that finished first are at the end, in reverse: 3,
  // 1, 2 reads as 2, 1, 3.
  EXPECT_EQ(std::vector<std::uint64_t>(ids.end() - 3, ids.end()),
            (std::vector<std::uint64_t>{2, 1, 3}))
      << "the last to finish is first";
  // These four were released together, so only their presence is checked and not their order.
  EXPECT_EQ(std::set<std::uint64_t>(ids.begin(), ids.end() - 3),
            (std::set<std::uint64_t>{4, 5, 6, 7}));
  expect_ledger_saved(fixture);
  for (std::uint64_t id = 1; id <= 7; ++id) {
    const fs::path file = fixture.folder() / (std::to_string(id) + ".jpg");
    EXPECT_TRUE(wait_until([&] { return fs::exists(metadata_sidecar_path(file)); }));
  }
}

TEST(DownloadFavoritesAndCollection, GoIntoTheirFoldersWithTheirMessages) {
  CommandRoot fixture;
  fixture.serve(1, body("one"));
  fixture.serve(2, body("two"));
  // Both commands below download the photos listed here; they differ in folder and message.
  fixture.view().state.items = {fixture.item(1), fixture.item(2)};

  download_favorites(fixture.view());
  ASSERT_TRUE(fixture.pump_toasts(2));
  const fs::path favorites = fixture.folder() / "Favorites";
  EXPECT_EQ(fixture.toasts(),
            (std::vector<std::string>{"Favorites would be downloaded to " + favorites.string(),
                                      "Download complete 2 photos"}));
  EXPECT_EQ(read_file(favorites / "2.jpg"), "two");

  // Not a collection view: nothing.
  download_collection(fixture.view());
  // Still the two toasts from the favorites: the command neither started nor reported anything.
  EXPECT_EQ(fixture.view().toasts.size(), 2u);

  // A title of only dots and spaces leaves nothing usable for a folder name, so the folder becomes
  // "Collection". The message keeps the title as it is, with its spaces, hence the double spaces
  // in the expected text.
  fixture.view().state.collections = {Collection{.id = 5, .title = " . .. "}};
  fixture.view().state.view_mode = view::Collection{.id = 5};
  download_collection(fixture.view());
  ASSERT_TRUE(fixture.pump_toasts(4));
  const fs::path collection = fixture.folder() / "Collection";
  EXPECT_EQ(fixture.toasts()[2],
            "Collection  . ..  is currently being downloaded to " + collection.string());
  EXPECT_EQ(fixture.toasts()[3], "Download complete 2 photos");
  EXPECT_EQ(read_file(collection / "1.jpg"), "one");
  expect_ledger_saved(fixture);
  // The front entry is the newest, so it must point into the collection's folder and no longer
  // into the favorites.
  EXPECT_EQ(fixture.view().state.ledger_entries.front().path.parent_path(), collection);

  // A collection view whose record is unknown: nothing.
  fixture.view().state.view_mode = view::Collection{.id = 6};
  // The view names collection 6 while the state knows only 5, so there is no title to build a
  // folder or a message from.
  download_collection(fixture.view());
  EXPECT_EQ(fixture.view().toasts.size(), 4u);
}

TEST(RecordDownload, WithoutALedgerFileTheEntryStaysInMemory) {
  struct Row {
    const char* name;
    bool ledger_path;  // false: no per-user folders
    bool printed;
  };
  const Row rows[] = {{"no ledger path", false, false}, {"ledger cannot be written", true, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CommandRoot fixture;
    if (row.ledger_path) {
      // A file where the configuration folder should be.
      testing::write_file(fixture.dir.path / "config", "not a folder");
    } else {
      fixture.view().ledger_path.reset();
    }
    const fs::path file = fixture.folder() / "4.jpg";
    testing::write_file(file, "bytes");
    ::testing::internal::CaptureStderr();
    // Called without a download, so the photo's file is written by hand first. Any output on
    // stderr between the capture calls belongs to this step.
    record_download(fixture.view(), fixture.item(4), file);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(ledger_ids(fixture.view().state.ledger_entries), (std::vector<std::uint64_t>{4}));
    // Position 0 means that the output starts with this text. With no ledger path the save is not
    // reported as a failure; with an unwritable one it is.
    EXPECT_EQ(printed.find("failed to save the download ledger: ") == 0, row.printed) << printed;
    EXPECT_TRUE(wait_until([&] { return fs::exists(metadata_sidecar_path(file)); }))
        << "the metadata file is written all the same";
  }
}

}  // namespace
}  // namespace lumora::app
