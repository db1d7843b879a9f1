/*
 * Tests bulk and single photo downloads against a fake service, together with the functions that
 * turn titles into file and folder names. A test first sets up the replies, then runs a download
 * to its end or spawns it on the network runtime and steers it through gates that hold replies
 * back. It then checks three things against each other: the result, the requests the service
 * recorded, and the names in the target folder. A photo is written to a partial file beside its
 * target and moved into place when whole, so a .part name means a transfer under way or a failed
 * clean-up. A DownloadStop handed to a download ends it early and tells which photos it had
 * already moved.
 */
#include "lumora/core/downloads/photo_downloads.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "downloads/download_support.hpp"
#include "fake_service/fake_service.hpp"
#include "lumora/core/downloads/download.hpp"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using fake_service::Delivery;
using fake_service::FakeService;
using fake_service::Gate;
using fake_service::RecordedRequest;
using fake_service::Reply;
using testing::drain_fifo;
using testing::names_in;
using testing::read_file;
using testing::run;
using testing::TempFolder;
using testing::test_client;
using testing::write_file;

// The address ends in .jpg whatever the extension is, and must agree with photo_path or the route
// is not hit. The extension only decides the name of the local file.
Item photo(std::uint64_t id, const std::string& base_url, std::string extension = "jpg") {
  Item item;
  item.id = id;
  item.extension = std::move(extension);
  item.full_url = base_url + "/images/full/" + std::to_string(id) + ".jpg";
  return item;
}

std::string photo_path(std::uint64_t id) { return "/images/full/" + std::to_string(id) + ".jpg"; }
// Differs for each id, so a body saved under the wrong photo's name fails the content check.
std::string body_of(std::uint64_t id) { return "photo " + std::to_string(id) + " bytes"; }

// GoogleTest builds a new fixture for each test, so routes, recorded requests and files do not
// carry over between tests. Rows inside one test do share the service.
class PhotoDownloads : public ::testing::Test {
 protected:
  void SetUp() override {
    // Sixteen threads are well above the four downloads allowed at once, so a peak of four comes
    // from the download code and not from the service.
    service_ = FakeService::start({.threads = 16, .hold_limit = std::chrono::seconds(20)});
    ASSERT_NE(service_, nullptr);
  }

  // The reply goes out whole and without a hold. Call it before the download starts, or the
  // request finds no route.
  void serve_photo(std::uint64_t id) {
    service_->route("GET", photo_path(id),
                    Reply{.content_type = "image/jpeg", .body = body_of(id)});
  }

  std::unique_ptr<FakeService> service_;
  TempFolder temp_;
};

// Each reply is held until the test releases it, so the test decides the order in which the
// downloads finish and sees when each next one starts.
TEST_F(PhotoDownloads, BulkRunsFourAtATimeAndReportsInFinishingOrder) {
  std::map<std::string, std::shared_ptr<Gate>> gates;
  std::vector<Item> items;
  for (std::uint64_t id = 1; id <= 10; ++id) {
    auto gate = std::make_shared<Gate>();
    gates[photo_path(id)] = gate;
    Reply reply{.content_type = "image/jpeg", .body = body_of(id), .hold = gate};
    // Photos 2, 5 and 7 fail in three different ways: an error status, a body cut off on the way
    // and a server error. That leaves seven of the ten to succeed.
    if (id == 2) reply.status = 404;
    if (id == 5)
      reply =
          Reply{.body = std::string(64 * 1024, 'x'), .delivery = Delivery::CutOff, .hold = gate};
    if (id == 7) reply.status = 500;
    service_->route("GET", photo_path(id), reply);
    items.push_back(photo(id, service_->base_url()));
  }
  // Neither new nor Favorites exists yet, so the download has to make both levels.
  const fs::path folder = temp_.path() / "new" / "Favorites";
  auto handle = net::network_runtime().spawn(download_items(test_client(), items, folder));

  // The first four go out together, so they may reach the server in any order; every later
  // one is the next in the list.
  auto expect_started = [&](std::size_t count) {
    // An assertion that fails in here leaves only this lambda, not the test.
    ASSERT_TRUE(service_->wait_for_requests(count, 10s)) << "request " << count << " never came";
    std::vector<std::string> paths;
    for (const RecordedRequest& request : service_->requests()) paths.push_back(request.path);
    ASSERT_GE(paths.size(), count);
    // More requests than asked for may have arrived by now; only the first ones are compared.
    paths.resize(count);
    // Sorting just the first four leaves the strict order of the later ones under test. It needs
    // count to be at least 4, as it is from the first call on.
    std::sort(paths.begin(), paths.begin() + 4);
    std::vector<std::string> in_list_order;
    for (std::uint64_t id = 1; id <= count; ++id) in_list_order.push_back(photo_path(id));
    std::sort(in_list_order.begin(), in_list_order.begin() + 4);
    EXPECT_EQ(paths, in_list_order);
  };

  // A photo may still be on its way to the disk when the next request starts, so each one that
  // succeeds is awaited in place before the next is released; it is noted as it gets there.
  auto wait_in_place = [&](std::uint64_t id) {
    // Gives up after 1000 rounds of 5 ms, about five seconds, without failing here; a photo that
    // never came is caught by the checks on the result.
    for (int i = 0; i < 1000 && !fs::exists(folder / (std::to_string(id) + ".jpg")); ++i) {
      std::this_thread::sleep_for(5ms);
    }
  };
  expect_started(4);
  EXPECT_FALSE(service_->wait_for_requests(5, 200ms)) << "a fifth started before one finished";
  // Until the list is exhausted, each finished job starts exactly the next one.
  std::size_t started = 4;
  // Every id released here has already started: 5 starts when 2 ends, 6 when 4 ends and 7 when 5
  // ends. After six releases all ten have started, and 3, 8, 9 and 10 are still held.
  for (const std::uint64_t id : {2, 4, 5, 1, 7, 6}) {
    gates[photo_path(id)]->open();
    expect_started(++started);
    // Photos 2, 5 and 7 fail and never get a file, so waiting for them would only use up the time
    // limit.
    if (id == 4 || id == 1 || id == 6) wait_in_place(id);
  }
  // The last four: each released only once the one before is in place.
  for (const std::uint64_t id : {10, 3, 9, 8}) {
    gates[photo_path(id)]->open();
    wait_in_place(id);
  }

  auto outcome = handle.wait_for(20s);
  ASSERT_TRUE(outcome && outcome->has_value());
  // The outer layer is the wait, which may time out, and the inner one the task's own outcome;
  // both are checked above.
  const BulkDownloadResult& result = **outcome;
  std::vector<std::uint64_t> finished;
  for (const auto& [item, path] : result.downloaded) {
    finished.push_back(item.id);
    EXPECT_EQ(item, photo(item.id, service_->base_url()));
    EXPECT_EQ(path, folder / (std::to_string(item.id) + ".jpg"));
    EXPECT_EQ(read_file(path), body_of(item.id));
  }
  // The release order without the three failures: 4, 1, 6 from the first loop, then 10, 3, 9, 8
  // from the second.
  EXPECT_EQ(finished, (std::vector<std::uint64_t>{4, 1, 6, 10, 3, 9, 8}));
  EXPECT_EQ(result.succeeded, 7u);
  EXPECT_EQ(result.failed, 3u);
  EXPECT_EQ(names_in(folder), (std::set<std::string>{"1.jpg", "3.jpg", "4.jpg", "6.jpg", "8.jpg",
                                                     "9.jpg", "10.jpg"}));
  EXPECT_EQ(service_->requests().size(), 10u);  // nothing retried
  EXPECT_EQ(service_->most_in_progress(), max_downloads_at_once);
}

// A photo's last step (flush, rename) runs beside the next request: four photos whose partial
// files never open (FIFOs nobody reads, a disk far behind) leave the turns free for the fifth,
// which is in place while they still wait.
TEST_F(PhotoDownloads, BulkGoesOnWhilePhotosWaitForTheDisk) {
  const fs::path folder = temp_.path() / "slow disk";
  fs::create_directories(folder);
  std::vector<Item> items;
  for (std::uint64_t id = 1; id <= 5; ++id) {
    serve_photo(id);
    items.push_back(photo(id, service_->base_url()));
  }
  std::vector<fs::path> stuck;
  for (std::uint64_t id = 1; id <= 4; ++id) {
    // The FIFO takes the name of the photo's partial file before the download starts, so opening
    // it for writing blocks until drain_fifo reads it.
    stuck.push_back(partial_download_path(folder / (std::to_string(id) + ".jpg")));
    ASSERT_EQ(::mkfifo(stuck.back().c_str(), 0600), 0);
  }
  auto handle = net::network_runtime().spawn(download_items(test_client(), items, folder));

  const fs::path fifth = folder / "5.jpg";
  for (int i = 0; i < 2000 && !fs::exists(fifth); ++i) std::this_thread::sleep_for(5ms);
  // Does not leave the test on failure, because the FIFOs still have to be drained for the four
  // blocked photos to end.
  EXPECT_TRUE(fs::exists(fifth)) << "the fifth photo waited for the others' disk";

  // Readers let the four through; a FIFO cannot be flushed, so they fail and are removed.
  for (const fs::path& partial : stuck) EXPECT_TRUE(drain_fifo(partial));
  auto outcome = handle.wait_for(20s);
  ASSERT_TRUE(outcome && outcome->has_value());
  const BulkDownloadResult& result = **outcome;
  EXPECT_EQ(result.succeeded, 1u);
  EXPECT_EQ(result.failed, 4u);
  EXPECT_EQ(names_in(folder), std::set<std::string>{"5.jpg"});
  EXPECT_EQ(read_file(fifth), body_of(5));
}

TEST_F(PhotoDownloads, BulkOfNothingSendsNothingAndMakesNoFolder) {
  const fs::path folder = temp_.path() / "never";
  const auto result = run(download_items(test_client(), {}, folder));
  ASSERT_TRUE(result.has_value());
  // Equal to a default result: no photos, and both counts at zero.
  EXPECT_EQ(*result, BulkDownloadResult{});
  EXPECT_TRUE(service_->requests().empty());
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(PhotoDownloads, BulkWithDuplicatesNeverRunsMoreThanFourAndKeepsFilesIntact) {
  // Twelve jobs of six photos, each reply slow enough that every job in progress is seen.
  std::vector<Item> items;
  for (std::uint64_t id = 1; id <= 12; ++id) {
    // Maps the jobs in pairs: 1 and 2 give photo 1, 3 and 4 give photo 2, up to 11 and 12 for
    // photo 6. The twins are neighbours in the list, so they tend to run together and compete for
    // the same target.
    const std::uint64_t photo_id = (id + 1) / 2;
    service_->route("GET", photo_path(photo_id),
                    Reply{.content_type = "image/jpeg", .body = body_of(photo_id), .delay = 60ms});
    items.push_back(photo(photo_id, service_->base_url()));
  }
  const fs::path folder = temp_.path() / "dups";
  const auto result = run(download_items(test_client(), items, folder));
  ASSERT_TRUE(result.has_value());
  // Each duplicate counts as a success of its own, so twelve successes leave only six files.
  EXPECT_EQ(result->succeeded, 12u);
  EXPECT_EQ(result->failed, 0u);
  // An upper bound only: without gates, the exact overlap depends on timing.
  EXPECT_LE(service_->most_in_progress(), max_downloads_at_once);
  EXPECT_EQ(names_in(folder).size(), 6u);
  for (std::uint64_t id = 1; id <= 6; ++id) {
    EXPECT_EQ(read_file(folder / (std::to_string(id) + ".jpg")), body_of(id));
  }
}

TEST_F(PhotoDownloads, ServiceExtensionsNeverLeaveTheFolder) {
  struct Row {
    const char* extension;
    const char* file_name;
  };
  // The name is the id, a dot and the extension with each reserved character replaced. In
  // x/../../y the three slashes become underscores and the dots stay, which is harmless inside a
  // single name; the extension .. gives 7 and three dots.
  const Row rows[] = {
      {"x/../../y", "7.x_.._.._y"},
      {"/etc/passwd", "7._etc_passwd"},
      {"..", "7..."},
      {"a\nb", "7.a_b"},
      {"", "7."},
  };
  // One route serves all rows, since the address does not depend on the extension.
  serve_photo(7);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.extension);
    TempFolder temp;
    // One level below the temporary folder, so a file that climbed out by one step would show up
    // beside inside.
    const fs::path folder = temp.path() / "inside";
    const auto outcome =
        run(download_item(test_client(), photo(7, service_->base_url(), row.extension), folder));
    ASSERT_TRUE(outcome.has_value());
    ASSERT_TRUE(outcome->has_value()) << format_download_error(outcome->error());
    EXPECT_EQ(**outcome, folder / row.file_name);
    EXPECT_EQ(names_in(folder), std::set<std::string>{row.file_name});
    EXPECT_EQ(names_in(temp.path()), std::set<std::string>{"inside"});
  }
}

// The two downloads of one photo, for the tables that run both.
enum class Call { Item, IfMissing };
// Both calls give the same result type, so one table can run either. With no stop given, the
// download gets a null pointer and runs without one.
net::Task<Result<fs::path, DownloadError>> single_download(
    Call call, const Item& item, const fs::path& folder,
    std::shared_ptr<DownloadStop> stop = nullptr) {
  if (call == Call::Item) return download_item(test_client(), item, folder, std::move(stop));
  return download_if_missing(test_client(), item, folder, std::move(stop));
}

TEST_F(PhotoDownloads, SingleDownloadsFetchAnewOrOnlyWhenMissing) {
  enum class AtTarget { Nothing, EmptyFile, OldFile, Folder };
  struct Row {
    const char* name;
    Call call;
    AtTarget at_target;
    bool sends_request;
    std::optional<std::string> content;  // none: an Io failure
  };
  // For IfMissing only the presence of a file matters, not its size or content: an empty file is
  // returned without a request. A folder of that name does not count, so the photo is fetched and
  // then fails when it cannot take the folder's place.
  const Row rows[] = {
      {"fresh download", Call::Item, AtTarget::Nothing, true, body_of(3)},
      {"always fetched anew", Call::Item, AtTarget::OldFile, true, body_of(3)},
      {"missing file is fetched", Call::IfMissing, AtTarget::Nothing, true, body_of(3)},
      {"any present file counts", Call::IfMissing, AtTarget::EmptyFile, false, ""},
      {"present file kept as it is", Call::IfMissing, AtTarget::OldFile, false, "old"},
      {"a folder is not a file", Call::IfMissing, AtTarget::Folder, true, std::nullopt},
  };
  serve_photo(3);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempFolder temp;
    const fs::path folder = temp.path() / "photos";
    const fs::path target = folder / "3.jpg";
    // Made only when something has to be put in it; in the other rows the download must create the
    // folder itself.
    if (row.at_target != AtTarget::Nothing) fs::create_directories(folder);
    if (row.at_target == AtTarget::EmptyFile) write_file(target, "");
    if (row.at_target == AtTarget::OldFile) write_file(target, "old");
    if (row.at_target == AtTarget::Folder) fs::create_directories(target);
    // The service is shared by the rows, so without this the count below would include earlier
    // rows' requests.
    service_->clear_requests();

    const Item item = photo(3, service_->base_url());
    const auto outcome = run(single_download(row.call, item, folder));
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(service_->requests().size(), row.sends_request ? 1u : 0u);
    if (row.content) {
      ASSERT_TRUE(outcome->has_value()) << format_download_error(outcome->error());
      EXPECT_EQ(**outcome, target);
      EXPECT_EQ(read_file(target), *row.content);
    } else {
      ASSERT_FALSE(outcome->has_value());
      EXPECT_TRUE(std::holds_alternative<download_error::Io>(outcome->error()));
      EXPECT_TRUE(fs::is_directory(target));
    }
    // Holds for success, for failure and for rows that sent nothing.
    EXPECT_FALSE(fs::exists(partial_download_path(target)));
  }
}

TEST(SanitizeFileName, ReplacesReservedAndControlCharactersOneForOne) {
  struct Row {
    // A std::string, not a C string, because one title holds a zero byte; that row passes its
    // length of 5 so that the text does not end there.
    std::string title;
    std::string name;
  };
  // One underscore for each character, not for each byte: U+0085 is two bytes and becomes one
  // underscore, while the no-break space U+00A0 stays. Direction controls such as U+202E go
  // because they can make gpj.exe read as exe.jpg on screen; their neighbours U+2029, U+202F,
  // U+2065, U+206A and U+200D stay. Dots at the end are not trimmed here.
  const Row rows[] = {
      {"a/b:c?", "a_b_c_"},
      {"\"*<>|\\", "______"},
      {"tab\there\nline\rend", "tab_here_line_end"},
      {std::string("nul\0x", 5), "nul_x"},
      {"del\x7f c1\xc2\x85 nbsp\xc2\xa0", "del_ c1_ nbsp\xc2\xa0"},
      {"Caf\xc3\xa9 du monde ...", "Caf\xc3\xa9 du monde ..."},
      {"Trip\u202Egpj.exe \u2066x\u2069\u200E\u200F\u061C\u202A", "Trip_gpj.exe _x_____"},
      {"\u2029\u202F\u2065\u206A\u200D", "\u2029\u202F\u2065\u206A\u200D"},
      {"", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title);
    EXPECT_EQ(sanitize_file_name(row.title), row.name);
  }
}

// The order of steps matters: replace characters, trim blanks and dots, cut to 255 bytes, then
// trim again. A tab at the start is therefore already an underscore when the trim comes, and a
// title with nothing left becomes Collection.
TEST(CollectionFolderName, TrimsDotsAndSpacesAndStaysWithinOneName) {
  const std::string e_acute = "\xc3\xa9";
  std::string accents;
  for (int i = 0; i < 200; ++i) accents += e_acute;  // 400 bytes
  std::string accents_cut;
  // The limit of 255 bytes falls inside the 128th two-byte letter, so the cut goes back to 127
  // letters.
  for (int i = 0; i < 127; ++i) accents_cut += e_acute;  // 254 bytes: no half character
  struct Row {
    const char* name;
    std::string title;
    std::string folder;
  };
  // The later rows reach the second trim. 254 letters and a blank fill the 255 bytes, and the
  // blank goes; 250 letters keep five of their six dots after the cut, and all five go.
  const Row rows[] = {
      {"word in dots and spaces", "  ..Trips..  ", "Trips"},
      {"only dots and spaces", " . .. . ", "Collection"},
      {"empty", "", "Collection"},
      {"leading tab is replaced before the trim", "\tTrips", "_Trips"},
      {"slash keeps the length", "Red/Blue", "Red_Blue"},
      {"no-break space is white space", "\xc2\xa0Trips\xe3\x80\x80", "Trips"},
      {"inner dots stay", "a.b", "a.b"},
      {"dot dot", "..", "Collection"},
      {"cut at a character boundary", accents, accents_cut},
      {"a cut that ends in a blank is trimmed", std::string(254, 'a') + " bcd",
       std::string(254, 'a')},
      {"a cut that ends in dots is trimmed", std::string(250, 'a') + "......x",
       std::string(250, 'a')},
      {"exactly 255 bytes stay", std::string(255, 'k'), std::string(255, 'k')},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(collection_folder_name(row.title), row.folder);
  }
}

// Stopped half-way, a bulk download moves no photo into place any more: the photos in place
// before the stop are what stop() and the result give, the transfers held mid-body end, and no
// partial file is left, also once the service lets their bodies go.
TEST_F(PhotoDownloads, AStoppedBulkMovesNothingIntoPlaceAfterTheStopAndLeavesNoPartialFile) {
  auto gate = std::make_shared<Gate>();
  std::vector<Item> items;
  // Photos 1 and 2 finish and free their turns for 5 and 6, so the four turns end up held by 3 to
  // 6, which all wait on one gate.
  for (std::uint64_t id = 1; id <= 6; ++id) {
    if (id <= 2) {
      serve_photo(id);
    } else {
      service_->route("GET", photo_path(id),
                      Reply{.content_type = "image/jpeg",
                            .body = std::string(std::size_t{1} << 20, 'h'),
                            .hold_body = gate});
    }
    items.push_back(photo(id, service_->base_url()));
  }
  const fs::path folder = temp_.path() / "bulk";
  auto stop = std::make_shared<DownloadStop>();
  auto handle = net::network_runtime().spawn(download_items(test_client(), items, folder, stop));
  const std::set<std::string> halfway = {"1.jpg",      "2.jpg",      "3.jpg.part",
                                         "4.jpg.part", "5.jpg.part", "6.jpg.part"};
  // Polls for up to about ten seconds. The stop must come exactly in this state, or the counts
  // below would not be fixed.
  for (int i = 0; i < 2000 && names_in(folder) != halfway; ++i) std::this_thread::sleep_for(5ms);
  ASSERT_EQ(names_in(folder), halfway);

  const std::vector<std::pair<Item, fs::path>> placed = stop->stop();
  std::set<std::uint64_t> placed_ids;
  // Compared as a set, because photos 1 and 2 may finish in either order.
  for (const auto& [item, path] : placed) placed_ids.insert(item.id);
  EXPECT_EQ(placed_ids, (std::set<std::uint64_t>{1, 2}));
  // The gate is still closed, so the held transfers have to end because of the stop and not
  // because their bodies arrived. Waiting here also gives them time to remove their partial files
  // before the names are checked.
  ASSERT_TRUE(stop->wait_until_ended(std::chrono::steady_clock::now() + 20s));
  EXPECT_EQ(names_in(folder), (std::set<std::string>{"1.jpg", "2.jpg"}));

  // Lets the rest of the bodies go after the stop; the last check shows that they bring no file
  // back.
  gate->open();
  auto outcome = handle.wait_for(20s);
  ASSERT_TRUE(outcome && outcome->has_value());
  const BulkDownloadResult& result = **outcome;
  // The same photos in the same order as stop() gave, so nothing was added after the stop.
  EXPECT_EQ(result.downloaded, placed);
  EXPECT_EQ(result.failed, 4u);
  EXPECT_EQ(names_in(folder), (std::set<std::string>{"1.jpg", "2.jpg"}));
}

// A single photo's stop holds the photo it moved into place, and none that was there already;
// stopped before or mid-body, it fails, leaves no partial file and moves nothing into place,
// also once the service lets the body go.
TEST_F(PhotoDownloads, ASingleDownloadsStopHoldsWhatItMovedIntoPlace) {
  enum class Moment { Whole, AlreadyThere, HeldMidBody, StoppedFirst };
  struct Row {
    const char* name;
    Call call;
    Moment moment;
  };
  const Row rows[] = {
      {"fetched anew", Call::Item, Moment::Whole},
      {"fetched when missing", Call::IfMissing, Moment::Whole},
      {"already there", Call::IfMissing, Moment::AlreadyThere},
      {"held mid-body, then stopped", Call::Item, Moment::HeldMidBody},
      {"held mid-body when missing, then stopped", Call::IfMissing, Moment::HeldMidBody},
      {"stopped before it starts", Call::IfMissing, Moment::StoppedFirst},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempFolder temp;
    const fs::path folder = temp.path() / "photos";
    const fs::path target = folder / "3.jpg";
    auto gate = std::make_shared<Gate>();
    if (row.moment == Moment::HeldMidBody) {
      service_->route("GET", photo_path(3),
                      Reply{.content_type = "image/jpeg",
                            .body = std::string(std::size_t{1} << 20, 'h'),
                            .hold_body = gate});
    } else {
      serve_photo(3);
    }
    if (row.moment == Moment::AlreadyThere) {
      fs::create_directories(folder);
      write_file(target, "old");
    }
    const Item item = photo(3, service_->base_url());
    auto stop = std::make_shared<DownloadStop>();
    // Comes before the spawn, so the download meets a stop that is already set. The returned list
    // is dropped here because a second stop() below gives it again.
    if (row.moment == Moment::StoppedFirst) (void)stop->stop();
    auto handle = net::network_runtime().spawn(single_download(row.call, item, folder, stop));
    const bool whole = row.moment == Moment::Whole || row.moment == Moment::AlreadyThere;
    if (row.moment == Moment::HeldMidBody) {
      const std::set<std::string> halfway = {"3.jpg.part"};
      // Waits for the partial file, so that the stop falls in the middle of the body and not
      // before the transfer.
      for (int i = 0; i < 2000 && names_in(folder) != halfway; ++i) {
        std::this_thread::sleep_for(5ms);
      }
      ASSERT_EQ(names_in(folder), halfway);
    }
    if (whole) {
      // Lets a download that should succeed end first; otherwise the stop below could overtake it
      // and make it fail.
      ASSERT_TRUE(stop->wait_until_ended(std::chrono::steady_clock::now() + 20s));
    }

    const std::vector<std::pair<Item, fs::path>> placed = stop->stop();
    ASSERT_TRUE(stop->wait_until_ended(std::chrono::steady_clock::now() + 20s));
    // Only the rows held mid-body use the gate; for the others opening it changes nothing.
    gate->open();
    auto outcome = handle.wait_for(20s);
    // A stopped download still ends as a task with a value: the failure sits in the Result inside,
    // which is looked at next.
    ASSERT_TRUE(outcome.has_value() && outcome->has_value());
    const Result<fs::path, DownloadError>& path = **outcome;
    if (whole) {
      ASSERT_TRUE(path.has_value()) << format_download_error(path.error());
      EXPECT_EQ(*path, target);
      EXPECT_EQ(names_in(folder), std::set<std::string>{"3.jpg"});
    } else {
      EXPECT_FALSE(path.has_value());
      EXPECT_TRUE(names_in(folder).empty());
    }
    using Placed = std::vector<std::pair<Item, fs::path>>;
    // A photo that was already there is returned as a success, yet the stop lists nothing for it,
    // since this download did not move it into place.
    const Placed moved = row.moment == Moment::Whole ? Placed{{item, target}} : Placed{};
    EXPECT_EQ(placed, moved);
  }
}

}  // namespace
}  // namespace lumora
