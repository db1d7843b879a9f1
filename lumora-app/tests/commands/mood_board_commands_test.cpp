/*
 * Checks mood boards from the command that starts one to the toast and the opened folder that end
 * it. A full run downloads previews from a local fake service, writes the board under the download
 * folder and is pumped on the UI executor until its second toast. The other tests take single
 * parts: empty lists, the dated title, and the finishing step fed with ready-made outcomes. A
 * recorder in place of the system's opener shows which folder was opened.
 */
#include "lumora/app/app/mood_board_commands.hpp"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/root_fixture.hpp"
#include "support/scripted_platform.hpp"
#include "fake_service/fake_service.hpp"
#include "test_support/files.hpp"

namespace lumora::app {
namespace {

using testing::toast_texts;

namespace fs = std::filesystem;
using testing::BareRoot;
using testing::ShellRecorder;

// Encodes a plain one-colour picture in memory through a QBuffer, so the fake service has real
// image bytes to serve and no file is needed.
std::string png_of(int width, int height) {
  QImage image(width, height, QImage::Format_RGBA8888);
  image.fill(QColor(40, 120, 200));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter(&buffer, "png").write(image);
  return bytes.toStdString();
}

// The preview size matches the 40 x 30 pictures that the fake service serves.
Item photo(std::uint64_t id, std::string preview_url) {
  return Item{.id = id,
              .extension = "png",
              .license_id = 1,
              .preview_url = std::move(preview_url),
              .preview_width = 40,
              .preview_height = 30};
}

TEST(MoodBoardCommand, BuildsTheDownloadsBoardAndCountsTheSkippedPhotos) {
  auto service = fake_service::FakeService::start();
  ASSERT_TRUE(service);
  lumora::testing::TempDir temp;
  ShellRecorder shell;
  BareRoot root;
  Lumora& view = root.view();
  view.settings.download_folder = temp.path();
  view.download_client = *net::HttpClient::build("lumora-test");
  for (std::uint64_t id = 1; id <= 12; ++id) {
    // The two photos without a route are still listed, so the first toast counts 12 while the
    // board ends with 12 - 2 = 10 photos and 2 skipped.
    const std::string path = "/previews/" + std::to_string(id) + ".png";
    // Photos 4 and 9 are gone from the service.
    if (id != 4 && id != 9)
      service->route("GET", path,
                     fake_service::Reply{.content_type = "image/png", .body = png_of(40, 30)});
    view.state.items.push_back(photo(id, service->base_url() + path));
  }

  build_downloads_mood_board(view);
  // Checked before the executor is pumped: the starting toast is there as soon as the command
  // returns.
  EXPECT_EQ(toast_texts(view), (std::vector<std::string>{"Building mood board: 12 photos"}));
  // Twelve downloads and a collage under the sanitizers on a busy machine: the bound only
  // guards against a hang.
  ASSERT_TRUE(testing::pump_until(
      *root.executor, [&] { return view.toasts.size() == 2; }, std::chrono::seconds(120)));

  EXPECT_EQ(view.toasts[1].message, "Mood board saved: 10 photos, 2 skipped");
  const fs::path board = temp.path() / "Mood boards" / "Downloads";
  for (const char* file : {"board.png", "board.html", "credits.txt"}) {
    SCOPED_TRACE(file);
    EXPECT_TRUE(fs::is_regular_file(board / file));
  }
  // The opener receives the board's folder, not one of the files in it.
  EXPECT_EQ(shell.opener.next_run(), (std::vector<std::string>{board.string()}));
}

TEST(MoodBoardCommand, AnEmptyListStartsNothing) {
  lumora::testing::TempDir temp;
  BareRoot root;
  Lumora& view = root.view();
  view.settings.download_folder = temp.path();
  view.state.items = {photo(1, "http://127.0.0.1:1/1.png")};  // listed, but none selected

  build_selection_mood_board(view);
  // The selection is empty even with a photo listed; the other two commands are tried with nothing
  // listed at all.
  view.state.items.clear();
  build_favorites_mood_board(view);
  build_downloads_mood_board(view);
  EXPECT_TRUE(view.toasts.empty());
  EXPECT_FALSE(fs::exists(temp.path() / "Mood boards"));
}

// The time is passed in, so the title does not depend on the machine's clock or time zone.
// 1797201000 is 22:30 UTC on 13 December 2026. A time before 1970 is held at the epoch: -86400
// would be 1969-12-31 but gives 1970-01-01.
TEST(MoodBoardCommand, TheSelectionBoardCarriesTheUtcDate) {
  using namespace std::chrono;
  struct Row {
    const char* name;
    system_clock::time_point now;
    const char* title;
  };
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

TEST(MoodBoardCommand, FinishReportsEachOutcome) {
  const fs::path html = "/boards/Favorites/board.html";
  struct Row {
    const char* name;
    // Two layers of failure: the outer one says that the job itself ended abnormally, the inner
    // one is an error the export returned. Both give the same toast, but only the inner one is
    // printed here.
    Result<Result<moodboard::MoodBoardResult>> outcome;
    const char* toast;
    const char* printed;
    bool revealed;
  };
  // Skipped photos are no failure: even with 0 photos and 5 skipped the board counts as saved and
  // its folder is opened. The skipped part of the toast is left out when the count is zero.
  const Row rows[] = {
      {"all photos on the board",
       Result<moodboard::MoodBoardResult>(
           moodboard::MoodBoardResult{.html_path = html, .photos = 3}),
       "Mood board saved: 3 photos", "", true},
      {"every photo skipped",
       Result<moodboard::MoodBoardResult>(
           moodboard::MoodBoardResult{.html_path = html, .photos = 0, .skipped = 5}),
       "Mood board saved: 0 photos, 5 skipped", "", true},
      {"an export error",
       Result<moodboard::MoodBoardResult>(fail(Error{"failed to write board.png: No space"})),
       "Could not build the mood board", "mood board: failed to write board.png: No space\n",
       false},
      {"an export that ended abnormally", fail(Error{"exception: bad_alloc"}),
       "Could not build the mood board", "", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // New for each row, so toasts and opener runs from one outcome cannot be counted for the next.
    ShellRecorder shell;
    BareRoot root;
    ::testing::internal::CaptureStderr();
    finish_mood_board(root.view(), row.outcome);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), row.printed);
    EXPECT_EQ(toast_texts(root.view()), (std::vector<std::string>{row.toast}));
    if (row.revealed) {
      EXPECT_EQ(shell.opener.next_run(), (std::vector<std::string>{html.parent_path().string()}));
    } else {
      EXPECT_TRUE(shell.opener.runs().empty());
    }
  }
}

}  // namespace
}  // namespace lumora::app
