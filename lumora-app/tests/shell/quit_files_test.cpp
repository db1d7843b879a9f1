// What a quit leaves in the download folder agrees with the ledger: every photo in place has its
// entry and its metadata file, whatever downloads (bulk, Download, Copy Image, Open) the quit
// comes in the middle of; the metadata of a batch that has just ended is written before the
// quit; no partial file stays; and what killed metadata writes left behind goes at a run's
// first write there.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "lumora/core/downloads/download.hpp"
#include "lumora/core/downloads/metadata.hpp"
#include "lumora/core/ledger/ledger.hpp"
#include "platform/fake_opener.hpp"
#include "shell/runtime_fixture.hpp"
#include "support/test_application.hpp"
#include "uikit/executor.hpp"
#include "uikit/test_support.hpp"

namespace lumora::app {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testing::wait_until;

// A view whose jobs run for real, in an application that notes its quit.
struct QuittingView {
  uikit::ManualExecutor app_executor;
  testing::TestApplication app{app_executor};
  testing::RuntimeView r{testing::TestViewOptions{.application = &app}};

  bool quit() const { return !app.log.empty() && app.log.back() == "quit"; }
  fs::path ledger_file() { return *r.t.services().ledger_path; }
};

// The photos of `folder` on disk, whole ones and partial ones apart.
struct FolderFiles {
  std::set<fs::path> photos;
  std::set<fs::path> partial;
  std::set<fs::path> metadata;
};

FolderFiles files_in(const fs::path& folder) {
  FolderFiles files;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const fs::path path = it->path();
    const std::string name = path.filename().string();
    if (name.ends_with(".part")) {
      files.partial.insert(path);
    } else if (name.ends_with(".jpg.json")) {
      files.metadata.insert(path);
    } else if (name.ends_with(".jpg")) {
      files.photos.insert(path);
    }
  }
  return files;
}

// Every whole photo of the folder has its ledger entry and its metadata file, the ledger names
// no photo that is not there, and no partial file is left.
void expect_agrees_with_its_ledger(const fs::path& folder, const fs::path& ledger_file) {
  const FolderFiles files = files_in(folder);
  std::set<fs::path> recorded;
  for (const Entry& entry : load_ledger(ledger_file).entries) recorded.insert(entry.path);
  EXPECT_EQ(recorded, files.photos);
  std::set<fs::path> described;
  for (const fs::path& photo : files.photos) described.insert(metadata_sidecar_path(photo));
  EXPECT_EQ(files.metadata, described);
  EXPECT_TRUE(files.partial.empty()) << files.partial.size() << " partial files";
}

constexpr std::size_t held_body_bytes = std::size_t{1} << 20;  // half of it is on disk

// Ctrl+Q with a bulk download into Favorites still running: the photos that got into place
// before it are recorded with their metadata, the transfers held mid-body are stopped and
// leave no partial file, and nothing is moved into place after the quit's last ledger write.
TEST(QuitFiles, ABulkDownloadRunningAtTheQuitLeavesAFolderThatAgreesWithItsLedger) {
  struct Row {
    const char* name;
    std::uint64_t in_place;
    std::uint64_t held;
  };
  const Row rows[] = {
      {"every transfer held mid-body", 0, 4},
      {"five in place, four held mid-body", 5, 4},
      {"all nine in place, their hand-back not yet applied", 9, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QuittingView q;
    auto gate = std::make_shared<fake_service::Gate>();
    for (std::uint64_t id = 1; id <= row.in_place + row.held; ++id) {
      if (id <= row.in_place) {
        q.r.serve(id, testing::photo_bytes("photo " + std::to_string(id)));
      } else {
        q.r.serve(id, fake_service::Reply{.status = 200,
                                          .content_type = "image/jpeg",
                                          .body = std::string(held_body_bytes, 'h'),
                                          .hold_body = gate});
      }
      q.r.state().items.push_back(q.r.item(id));
    }
    q.r.t.send(msg::DownloadFavorites{});
    const fs::path favorites = q.r.folder() / "Favorites";
    // Nothing runs the UI executor meanwhile: no hand-back of the download is applied.
    ASSERT_TRUE(wait_until([&] {
      const FolderFiles files = files_in(favorites);
      return files.photos.size() == row.in_place && files.partial.size() == row.held;
    }));
    q.r.t.send(msg::Quit{});
    ASSERT_TRUE(q.quit());
    expect_agrees_with_its_ledger(favorites, q.ledger_file());
    EXPECT_EQ(files_in(favorites).photos.size(), row.in_place);

    // The stopped transfers stay stopped once the service lets their bodies go.
    gate->open();
    ASSERT_TRUE(q.r.t.settle());
    expect_agrees_with_its_ledger(favorites, q.ledger_file());
    EXPECT_EQ(files_in(favorites).photos.size(), row.in_place);
  }
}

// The metadata file a download's normal road writes for `entry`.
std::string metadata_text(const Entry& entry, std::string_view site_url) {
  json::Writer writer;
  write_json_download_metadata(build_download_metadata(entry, site_url), writer);
  return writer.take();
}

// The whole photos of `folders` are the keys of `recorded`, each in the ledger as its value (the
// entry its command makes on the normal road) with the metadata file that road writes; the
// ledger holds nothing else, and no partial file is left.
void expect_recorded_as_downloaded(QuittingView& q, const std::vector<fs::path>& folders,
                                   const std::map<fs::path, Entry>& recorded) {
  std::map<fs::path, Entry> in_ledger;
  for (Entry& entry : load_ledger(q.ledger_file()).entries) in_ledger.emplace(entry.path, entry);
  EXPECT_EQ(in_ledger, recorded);
  std::set<fs::path> photos;
  std::set<fs::path> metadata;
  for (const fs::path& folder : folders) {
    FolderFiles files = files_in(folder);
    EXPECT_TRUE(files.partial.empty()) << files.partial.size() << " partial files in " << folder;
    photos.merge(files.photos);
    metadata.merge(files.metadata);
  }
  std::set<fs::path> described;
  for (const auto& [photo, entry] : recorded) {
    EXPECT_TRUE(photos.contains(photo)) << photo;
    described.insert(metadata_sidecar_path(photo));
    EXPECT_EQ(lumora::testing::read_bytes(metadata_sidecar_path(photo)),
              metadata_text(entry, q.r.url()))
        << photo;
  }
  EXPECT_EQ(photos.size(), recorded.size());
  EXPECT_EQ(metadata, described);
}

// The commands that fetch photos into the download folder, and where the quit finds each.
enum class Fetch { Bulk, Download, CopyImage, Open };
enum class Moment { HeldMidBody, InPlace };  // in place: its hand-back not applied yet
struct Running {
  Fetch fetch;
  Moment moment;
};

// Ctrl+Q with single-photo commands (and a bulk download beside them) still running: each photo
// that got into place before the quit is recorded as its command records it, with its metadata
// file; a transfer held mid-body is stopped and leaves no partial file; and a command's own
// outcome, coming after the quit, records nothing again and opens, copies and toasts nothing.
TEST(QuitFiles, EveryPhotoDownloadRunningAtTheQuitLeavesAFolderThatAgreesWithItsLedger) {
  struct Row {
    const char* name;
    std::vector<Running> running;
  };
  const Row rows[] = {
      {"a Download held mid-body", {{Fetch::Download, Moment::HeldMidBody}}},
      {"a Download in place", {{Fetch::Download, Moment::InPlace}}},
      {"a Copy Image held mid-body", {{Fetch::CopyImage, Moment::HeldMidBody}}},
      {"a Copy Image in place", {{Fetch::CopyImage, Moment::InPlace}}},
      {"an Open held mid-body", {{Fetch::Open, Moment::HeldMidBody}}},
      {"an Open in place", {{Fetch::Open, Moment::InPlace}}},
      {"a bulk download beside single ones",
       {{Fetch::Bulk, Moment::InPlace},
        {Fetch::Bulk, Moment::HeldMidBody},
        {Fetch::Download, Moment::InPlace},
        {Fetch::CopyImage, Moment::HeldMidBody},
        {Fetch::Open, Moment::InPlace}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QuittingView q;
    testing::FakeOpener opener(q.r.dir.path());
    q.r.t.services().clock = [] { return testing::fixed_now; };
    q.r.state().sources = {Source{.id = 3, .title = "Lake", .url = "https://lake.test"}};
    auto gate = std::make_shared<fake_service::Gate>();
    const fs::path favorites = q.r.folder() / "Favorites";
    std::map<fs::path, Entry> recorded;  // the photos in place before the quit
    std::set<fs::path> held;
    std::uint64_t id = 0;
    for (const Running& each : row.running) {
      const Item item = testing::whole_item(q.r, ++id);
      const fs::path photo =
          (each.fetch == Fetch::Bulk ? favorites : q.r.folder()) / (std::to_string(id) + ".jpg");
      if (each.moment == Moment::InPlace) {
        q.r.serve(id, testing::photo_bytes(uikit::png(2, 1)));
        recorded.emplace(photo, testing::entry_for(q.r.state(), item, photo));
      } else {
        q.r.serve(id, fake_service::Reply{.status = 200,
                                          .content_type = "image/jpeg",
                                          .body = std::string(held_body_bytes, 'h'),
                                          .hold_body = gate});
        held.insert(photo);
      }
      switch (each.fetch) {
        case Fetch::Bulk:
          q.r.state().items.push_back(item);
          break;
        case Fetch::Download:
          q.r.t.send(msg::DownloadPhoto{item});
          break;
        case Fetch::CopyImage:
          q.r.t.send(msg::CopyPhoto{item});
          break;
        case Fetch::Open:
          q.r.view().popups.context_menu_item = item;
          q.r.t.send(msg::RunContextCommand{ContextCommand::Open});
          break;
      }
    }
    if (!q.r.state().items.empty()) q.r.t.send(msg::DownloadFavorites{});
    // Nothing runs the UI executor meanwhile: no hand-back of a download is applied.
    ASSERT_TRUE(wait_until([&] {
      for (const auto& [photo, entry] : recorded) {
        if (!fs::exists(photo) || fs::exists(partial_download_path(photo))) return false;
      }
      for (const fs::path& photo : held) {
        if (!fs::exists(partial_download_path(photo))) return false;
      }
      return true;
    }));
    const std::vector<std::string> toasts = q.r.toasts();
    q.r.t.send(msg::Quit{});
    ASSERT_TRUE(q.quit());
    {
      SCOPED_TRACE("at the quit");
      expect_recorded_as_downloaded(q, {q.r.folder(), favorites}, recorded);
    }

    // The stopped transfers stay stopped once the service lets their bodies go, and the
    // commands' outcomes come too late to do anything.
    gate->open();
    ASSERT_TRUE(q.r.t.settle());
    SCOPED_TRACE("once the outcomes are in");
    expect_recorded_as_downloaded(q, {q.r.folder(), favorites}, recorded);
    // An opener started late would have written its run by then.
    const bool opens = std::any_of(row.running.begin(), row.running.end(),
                                   [](const Running& each) { return each.fetch == Fetch::Open; });
    EXPECT_EQ(opener.next_run(opens ? 500ms : 0ms), std::nullopt);
    EXPECT_TRUE(q.r.platform.clipboard_images.empty());
    EXPECT_EQ(q.r.toasts(), toasts);
  }
}

msg::PhotosDownloaded batch_in(const fs::path& folder, std::uint64_t count,
                               const testing::RuntimeView& r) {
  fs::create_directories(folder);
  msg::PhotosDownloaded batch{.succeeded = count};
  for (std::uint64_t id = 1; id <= count; ++id) {
    const fs::path photo = folder / (std::to_string(id) + ".jpg");
    lumora::testing::write_bytes(photo, "photo");
    batch.downloaded.emplace_back(r.item(id), photo);
  }
  return batch;
}

// Ctrl+Q right after a batch of 100 has ended: the quit waits for their metadata files as it
// waits for the ledger.
TEST(QuitFiles, TheMetadataOfABatchThatHasJustEndedIsWrittenBeforeTheQuit) {
  QuittingView q;
  const fs::path folder = q.r.folder();
  q.r.t.send(batch_in(folder, 100, q.r));
  q.r.t.send(msg::Quit{});
  ASSERT_TRUE(q.quit());
  expect_agrees_with_its_ledger(folder, q.ledger_file());
  EXPECT_EQ(files_in(folder).metadata.size(), 100u);
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".metadata-")) << entry.path();
  }
}

net::Task<void> held_metadata_write(std::shared_ptr<fake_service::Gate> gate) {
  auto wait = [gate] { (void)gate->wait_for(20s); };  // named: see net::spawn_task
  co_await net::run_blocking(std::move(wait));
}

// Metadata writes held past the quit's bound: the quit comes all the same, and says in one
// line how many files it did not wait for.
TEST(QuitFiles, MetadataWritesHeldPastTheBoundAreOneLine) {
  QuittingView q;
  auto gate = std::make_shared<fake_service::Gate>();
  q.r.t.services().metadata_writer = [gate](Entry, std::string) {
    return held_metadata_write(gate);
  };
  q.r.t.send(batch_in(q.r.folder(), 3, q.r));
  ::testing::internal::CaptureStderr();
  q.r.t.send(msg::Quit{});
  const std::string printed = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(q.quit());
  gate->open();
  EXPECT_EQ(printed, "quit before 3 metadata files were written\n");
}

// A metadata write killed half-way leaves its temporary file, and a photo is written once: the
// first metadata write of a run into a folder removes those that are older than the run. A
// newer one (another run's write) stays, as does anything that is not such a file.
TEST(QuitFiles, TheFirstMetadataWriteOfARunRemovesWhatKilledWritesLeft) {
  QuittingView q;
  const fs::path folder = q.r.folder();
  const fs::path other = q.r.dir.path() / "elsewhere";
  fs::create_directories(folder);
  fs::create_directories(other);
  const auto now = fs::file_time_type::clock::now();
  struct Planted {
    const char* name;
    fs::file_time_type modified;
    bool folder = false;
    bool link = false;
    bool stays;
  };
  const Planted planted[] = {
      {.name = ".metadata-0123456789abcdef.tmp", .modified = now - 1h, .stays = false},
      {.name = ".metadata-fedcba9876543210.tmp", .modified = now - 48h, .stays = false},
      {.name = ".metadata-00000000000000aa.tmp", .modified = now + 1h, .stays = true},
      {.name = ".metadata-00000000000000bb.tmp", .modified = now - 1h, .link = true, .stays = true},
      {.name = ".metadata-00000000000000cc.tmp",
       .modified = now - 1h,
       .folder = true,
       .stays = true},
      {.name = ".metadata-short.tmp", .modified = now - 1h, .stays = true},
      {.name = "7.jpg.json.tmp", .modified = now - 1h, .stays = true},
  };
  for (const Planted& file : planted) {
    const fs::path path = folder / file.name;
    if (file.folder) {
      fs::create_directories(path);
    } else if (file.link) {
      lumora::testing::write_bytes(other / "target", "not ours");
      fs::last_write_time(other / "target", file.modified);
      fs::create_symlink(other / "target", path);
    } else {
      lumora::testing::write_bytes(path, "{\"half");
    }
    if (!file.link) fs::last_write_time(path, file.modified);
  }
  q.r.t.send(batch_in(folder, 1, q.r));
  ASSERT_TRUE(q.r.t.pump_until([&] { return fs::exists(folder / "1.jpg.json"); }));
  ASSERT_TRUE(q.r.t.settle());
  for (const Planted& file : planted) {
    SCOPED_TRACE(file.name);
    EXPECT_EQ(fs::exists(fs::symlink_status(folder / file.name)), file.stays);
  }
  EXPECT_TRUE(fs::exists(other / "target"));
}

}  // namespace
}  // namespace lumora::app
