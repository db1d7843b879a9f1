// Downloads run for real against a loopback server: the photo on disk, its ledger entry in
// memory and in the file, its metadata file; a bulk download recorded in finishing order; a
// photo saved by any single-photo command recorded as whole as by a bulk download.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "lumora/core/downloads/metadata.hpp"
#include "lumora/core/ledger/ledger.hpp"
#include "platform/fake_opener.hpp"
#include "shell/commands_fixture.hpp"
#include "shell/runtime_fixture.hpp"
#include "uikit/test_support.hpp"
#include "uikit/test_window.hpp"

namespace lumora::app {
namespace {

using testing::ids_of;
using testing::photo_bytes;
using testing::RuntimeView;
using testing::server_wait;
using testing::wait_until;
using testing::whole_item;
namespace fs = std::filesystem;

using testing::download_error;

// The file on disk comes to hold exactly what the state holds: it is written off the UI thread.
void expect_ledger_saved(RuntimeView& r) {
  const fs::path path = *r.t.services().ledger_path;
  EXPECT_TRUE(r.t.pump_until([&] {
    return load_ledger(path).entries == r.state().ledger_entries.to_vector();
  })) << "the ledger file holds "
      << load_ledger(path).entries.size() << " entries, the state "
      << r.state().ledger_entries.size();
}

TEST(PhotoDownload, TheFileItsLedgerEntryAndItsMetadataFile) {
  RuntimeView r;
  r.serve(7, photo_bytes("first photo bytes"));
  r.state().sources = {Source{.id = 3, .title = "Lake", .url = std::nullopt}};
  Item item = r.item(7);
  item.source_id = 3;

  r.t.send(msg::DownloadPhoto{item});
  ASSERT_TRUE(r.wait_for_toasts(2));
  r.t.send(msg::DownloadPhoto{item});
  ASSERT_TRUE(r.wait_for_toasts(4));
  EXPECT_EQ(r.toasts(),
            (std::vector<std::string>{"Download started 7.jpg", "Download complete 7.jpg",
                                      "Download started 7.jpg", "Download complete 7.jpg"}));
  EXPECT_EQ(r.server->requests().size(), 2u) << "each command fetches the file anew";
  const fs::path file = r.folder() / "7.jpg";
  EXPECT_EQ(lumora::testing::read_bytes(file), "first photo bytes");
  const LedgerEntries& entries = r.state().ledger_entries;
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].path, file);
  EXPECT_EQ(entries[0].source, (Source{.id = 3, .title = "Lake", .url = std::nullopt}));
  expect_ledger_saved(r);
  EXPECT_TRUE(wait_until([&] { return fs::exists(metadata_sidecar_path(file)); }));
}

struct Recorded {
  Entry entry;
  std::string metadata;
};

// What the ledger file and the metadata file beside the photo hold once `command` has run; the
// photo's file and its metadata file are removed before.
std::optional<Recorded> recorded_by(RuntimeView& r, const fs::path& file, const Msg& command) {
  std::error_code ignored;
  fs::remove(file, ignored);
  fs::remove(metadata_sidecar_path(file), ignored);
  r.state().ledger_entries.clear();
  r.t.send(command);
  const fs::path ledger = *r.t.services().ledger_path;
  const bool saved = r.t.pump_until([&] {
    const std::vector<Entry> entries = load_ledger(ledger).entries;
    return entries.size() == 1 && entries == r.state().ledger_entries.to_vector() &&
           fs::exists(metadata_sidecar_path(file));
  });
  if (!saved) return std::nullopt;
  return Recorded{.entry = load_ledger(ledger).entries[0],
                  .metadata = lumora::testing::read_bytes(metadata_sidecar_path(file))};
}

TEST(SinglePhotoCommand, RecordsThePhotoAsWholeAsABulkDownload) {
  uikit::ensure_test_application();
  RuntimeView r;
  // Every record is made at one moment, so that the records compare whole, time included.
  r.t.services().clock = [] { return testing::fixed_now; };
  testing::FakeOpener opener(r.dir.path());
  r.state().sources = {Source{.id = 3, .title = "Lake", .url = "https://lake.test"}};
  const Item item = whole_item(r, 7);
  r.serve(7, photo_bytes(uikit::png(2, 1)));
  r.state().items = {item};
  r.state().selection = {7};
  const fs::path file = r.folder() / "7.jpg";
  const std::optional<Recorded> bulk = recorded_by(r, file, msg::DownloadSelection{});
  ASSERT_TRUE(bulk);
  EXPECT_EQ(bulk->entry.item, item);

  struct Row {
    const char* name;
    Msg command;
  };
  const Row rows[] = {
      {"Download in the item view", msg::DownloadPhoto{item}},
      {"Download in the card menu", msg::RunContextCommand{ContextCommand::Download}},
      {"Copy Photo", msg::CopyPhoto{item}},
      {"Copy Image", msg::RunContextCommand{ContextCommand::CopyImage}},
      {"Open in Default App", msg::RunContextCommand{ContextCommand::Open}},
      {"Show in File Manager", msg::RunContextCommand{ContextCommand::Reveal}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    r.view().popups.context_menu_item = item;
    const std::optional<Recorded> single = recorded_by(r, file, row.command);
    ASSERT_TRUE(single);
    EXPECT_EQ(single->entry, bulk->entry);
    EXPECT_EQ(single->metadata, bulk->metadata);
  }
}

TEST(PhotoDownload, AFailureLeavesNoFileAndNoEntry) {
  struct Row {
    const char* name;
    fake_service::Reply reply;
  };
  const Row rows[] = {
      {"not found", fake_service::Reply{.status = 404, .body = "gone"}},
      {"cut off half-way", fake_service::Reply{.status = 200,
                                               .body = std::string(4096, 'x'),
                                               .delivery = fake_service::Delivery::CutOff}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RuntimeView r;
    r.serve(8, row.reply);
    r.t.send(msg::DownloadPhoto{r.item(8)});
    ASSERT_TRUE(r.wait_for_toasts(2));
    EXPECT_EQ(r.toasts(), (std::vector<std::string>{"Download started 8.jpg", download_error}));
    EXPECT_TRUE(r.state().ledger_entries.empty());
    EXPECT_FALSE(fs::exists(*r.t.services().ledger_path));
    EXPECT_FALSE(fs::exists(r.folder() / "8.jpg"));
  }
}

TEST(BulkDownload, RecordsInFinishingOrderAndTheFileHoldsWhatTheStateHolds) {
  // Seven photos, four at a time: a worker asks for the next photo once the body of the one it
  // had has arrived, and a photo is noted as it gets into place, so each one let go is awaited
  // in place before the next.
  RuntimeView r;
  std::vector<std::shared_ptr<fake_service::Gate>> gates;
  for (std::uint64_t id = 1; id <= 7; ++id) {
    gates.push_back(std::make_shared<fake_service::Gate>());
    r.serve(id, fake_service::Reply{
                    .status = 200, .body = "photo " + std::to_string(id), .hold = gates.back()});
    r.state().items.push_back(r.item(id));
  }
  // An earlier download of photo 2 stands in the ledger; the new one replaces it.
  r.state().ledger_entries = LedgerEntries{
      Entry{.item = r.item(2), .path = "/old/2.jpg", .downloaded_at = "2020-01-01T00:00:00Z"}};
  r.t.send(msg::DownloadFavorites{});
  ASSERT_TRUE(r.server->wait_for_requests(4, server_wait));
  std::size_t asked = 4;
  const fs::path favorites = r.folder() / "Favorites";
  for (const std::uint64_t id : {3, 1, 2}) {
    gates[id - 1]->open();
    ASSERT_TRUE(r.server->wait_for_requests(++asked, server_wait));
    ASSERT_TRUE(wait_until([&] { return fs::exists(favorites / (std::to_string(id) + ".jpg")); }));
  }
  for (const auto& gate : gates) gate->open();
  ASSERT_TRUE(r.wait_for_toasts(2));
  EXPECT_EQ(r.toasts().back(), "Download complete 7 photos");
  const std::vector<std::uint64_t> ids = ids_of(r.state().ledger_entries);
  ASSERT_EQ(ids.size(), 7u);
  EXPECT_EQ(std::vector<std::uint64_t>(ids.end() - 3, ids.end()),
            (std::vector<std::uint64_t>{2, 1, 3}))
      << "the last to finish is first";
  EXPECT_EQ(std::set<std::uint64_t>(ids.begin(), ids.end() - 3),
            (std::set<std::uint64_t>{4, 5, 6, 7}));
  expect_ledger_saved(r);
  for (std::uint64_t id = 1; id <= 7; ++id) {
    const fs::path file = favorites / (std::to_string(id) + ".jpg");
    EXPECT_EQ(lumora::testing::read_bytes(file), "photo " + std::to_string(id));
    EXPECT_TRUE(wait_until([&] { return fs::exists(metadata_sidecar_path(file)); }));
  }
}

TEST(BulkDownload, CountsWhatFailed) {
  struct Row {
    const char* name;
    std::vector<int> statuses;  // one photo each, ids 1, 2, ...
    const char* complete;
    std::vector<std::uint64_t> recorded;
  };
  const Row rows[] = {
      {"one of three fails", {200, 500, 200}, "Download complete 2 photos, 1 failed", {1, 3}},
      {"all fail", {404, 404}, "Download complete 0 photos, 2 failed", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RuntimeView r;
    for (std::size_t i = 0; i < row.statuses.size(); ++i) {
      const std::uint64_t id = i + 1;
      r.serve(id, fake_service::Reply{.status = row.statuses[i], .body = "photo"});
      r.state().items.push_back(r.item(id));
      r.state().selection.insert(id);
    }
    r.t.send(msg::DownloadSelection{});
    ASSERT_TRUE(r.wait_for_toasts(2));
    EXPECT_EQ(r.toasts().back(), row.complete);
    std::vector<std::uint64_t> recorded = ids_of(r.state().ledger_entries);
    std::sort(recorded.begin(), recorded.end());
    EXPECT_EQ(recorded, row.recorded);
    for (const Entry& entry : r.state().ledger_entries) {
      EXPECT_EQ(entry.path.parent_path(), r.folder());
    }
  }
}

TEST(LedgerSave, WithoutALedgerFileTheEntryStaysInMemory) {
  struct Row {
    const char* name;
    bool ledger_path;  // false: no per-user folders
    bool printed;
  };
  const Row rows[] = {{"no ledger path", false, false}, {"ledger cannot be written", true, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RuntimeView r;
    if (row.ledger_path) {
      // A file where the configuration folder should be.
      lumora::testing::write_bytes(r.dir.path() / "config", "not a folder");
    } else {
      r.t.services().ledger_path.reset();
    }
    const fs::path file = r.folder() / "4.jpg";
    lumora::testing::write_bytes(file, "bytes");
    ::testing::internal::CaptureStderr();
    r.t.send(msg::PhotoDownloaded{.item = r.item(4), .file_name = "4.jpg", .path = file});
    EXPECT_TRUE(r.t.settle());  // the save's failure is printed by its job
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(ids_of(r.state().ledger_entries), (std::vector<std::uint64_t>{4}));
    EXPECT_EQ(printed.starts_with("failed to save the download ledger: "), row.printed) << printed;
    EXPECT_TRUE(wait_until([&] { return fs::exists(metadata_sidecar_path(file)); }))
        << "the metadata file is written all the same";
  }
}

}  // namespace
}  // namespace lumora::app
