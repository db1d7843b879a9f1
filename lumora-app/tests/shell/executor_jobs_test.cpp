// The other jobs for real: a mood board's files, the image cache's reset, the update offer
// from its prompt to the revealed file.

#include <gtest/gtest.h>

#include <QColor>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/fake_opener.hpp"
#include "shell/commands_fixture.hpp"
#include "shell/runtime_fixture.hpp"
#include "uikit/image.hpp"
#include "uikit/test_support.hpp"
#include "uikit/test_window.hpp"

namespace lumora::app {
namespace {

using testing::FakeOpener;
using testing::RuntimeView;
namespace fs = std::filesystem;
using Arguments = std::vector<std::string>;

using testing::cache_cleared;

// Sends messages into a runtime view and lets the jobs behind them run to the end: building a mood
// board, resetting the image cache and fetching an update. A job's outcome comes back as a toast
// or a line on stderr, so the tests send, then pump or settle, and only then read toasts and
// files. Files live under the temporary folder of the view, replies come from its local server,
// and a fake opener records which folder would be shown. The mood board tests fill the state with
// items that carry a preview address and size.
Item preview_only(std::uint64_t id, std::string preview_url) {
  return Item{.id = id,
              .extension = "png",
              .license_id = 1,
              .preview_url = std::move(preview_url),
              .preview_width = 40,
              .preview_height = 30};
}

TEST(MoodBoardJob, BuildsTheDownloadsBoardAndCountsTheSkippedPhotos) {
  uikit::ensure_test_application();
  RuntimeView r;
  FakeOpener opener(r.dir.path());
  // All twelve items go into the state, but only ten addresses get a reply, so the job has to get
  // through two failed previews: 12 - 2 = 10 photos, 2 skipped.
  for (std::uint64_t id = 1; id <= 12; ++id) {
    const std::string path = "/previews/" + std::to_string(id) + ".png";
    // Photos 4 and 9 are gone from the service.
    if (id != 4 && id != 9) {
      r.server->route("GET", path,
                      fake_service::Reply{.content_type = "image/png",
                                          .body = uikit::png(40, 30, QColor(40, 120, 200))});
    }
    r.state().items.push_back(preview_only(id, r.url() + path));
  }

  r.t.send(msg::BuildMoodBoard{BoardOf::Downloads});
  // This toast is there as soon as the send returns. It counts the photos asked for, 12, because
  // no preview has been fetched yet.
  EXPECT_EQ(r.toasts(), Arguments{"Building mood board: 12 photos"});
  // Twelve downloads and a collage under the sanitizers on a busy machine: the bound only
  // guards against a hang.
  ASSERT_TRUE(
      r.t.pump_until([&] { return r.view().core.toasts.size() == 2; }, std::chrono::seconds(120)));
  EXPECT_EQ(r.toasts()[1], "Mood board saved: 10 photos, 2 skipped");
  const fs::path board = r.folder() / "Mood boards" / "Downloads";
  for (const char* file : {"board.png", "board.html", "credits.txt"}) {
    SCOPED_TRACE(file);
    EXPECT_TRUE(fs::is_regular_file(board / file));
  }
  // The opener is handed the board's folder, not the path of board.html.
  EXPECT_EQ(opener.next_run(), Arguments{board.string()}) << "board.html shown in its folder";
}

TEST(MoodBoardJob, AnExportThatFailsIsPrintedAndToasted) {
  RuntimeView r;
  lumora::testing::write_bytes(r.dir.path() / "plain file", "x");
  // With a file in the folder's place, creating the board's folders below it fails, which gives
  // the job an error that does not depend on the network.
  r.view().core.settings.download_folder = r.dir.path() / "plain file";  // no folder inside
  r.state().items = {preview_only(1, r.url() + "/previews/1.png")};
  ::testing::internal::CaptureStderr();
  r.t.send(msg::BuildMoodBoard{BoardOf::Favorites});
  // The result is kept and asserted only after the capture has ended. An ASSERT here would return
  // from the test with stderr still captured, and the next test to start a capture would abort.
  const bool settled = r.t.settle();
  const std::string printed = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(settled);
  EXPECT_TRUE(printed.starts_with("mood board: failed to create the board folder: ")) << printed;
  // The opening toast is not taken back on failure; the error follows it as a second toast, while
  // the details go to stderr.
  EXPECT_EQ(r.toasts(),
            (Arguments{"Building mood board: 1 photos", "Could not build the mood board"}));
}

TEST(CacheReset, ReleasesEveryBandImageAndEmptiesTheFolder) {
  RuntimeView r;
  const fs::path folder = r.dir.path() / "images";
  lumora::testing::write_bytes(folder / "ef09e0f4895a251d-3", "abc");
  // A file one level down makes sure that the reset removes whole subfolders and not just the
  // files at the top.
  lumora::testing::write_bytes(folder / "nested" / "left-over", "x");
  r.t.services().image_cache_folder = std::make_shared<const fs::path>(folder);
  uikit::ImageCache cache(nullptr, nullptr, *r.t.executor);
  // The window is given a plain pointer to a local cache, so the last line of the test takes it
  // away again before the cache is destroyed.
  uikit::set_image_cache(*r.t.window, &cache);
  const std::vector<std::string> band = {"https://img.test/1.jpg", "https://img.test/2.jpg"};
  // A request is enough to make an entry that find returns later, so the image itself is not
  // needed and the result is dropped.
  for (const std::string& url : band) (void)cache.request(uikit::image_source(url));
  const std::string kept = "https://img.test/not-in-the-band.jpg";
  (void)cache.request(uikit::image_source(kept));
  // This list decides which images the reset releases. The third address is left out of it, so its
  // entry has to survive.
  r.view().frame.band_image_urls = {band.begin(), band.end()};

  // Twice in a row: each reset removes and recreates the folder.
  r.t.send(msg::ClearCache{});
  r.t.send(msg::ClearCache{});
  // Checked before any pumping: the band's entries are released while the message is handled,
  // whereas the folder is emptied by a job that ends later.
  for (const std::string& url : band) EXPECT_EQ(cache.find(uikit::image_source(url)), nullptr);
  EXPECT_NE(cache.find(uikit::image_source(kept)), nullptr);
  EXPECT_TRUE(r.view().core.toasts.empty()) << "the toast waits for the reset";

  ASSERT_TRUE(r.t.settle());
  // Two resets give two toasts; the second request is not merged into the first.
  EXPECT_EQ(r.toasts(), (Arguments{cache_cleared, cache_cleared}));
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(fs::is_empty(folder));
  uikit::set_image_cache(*r.t.window, nullptr);
}

TEST(CacheReset, AFailedResetPrintsOneLineAndShowsNoSuccessToast) {
  RuntimeView r;
  // A file where a folder must be: the cache cannot be made again under it.
  lumora::testing::write_bytes(r.dir.path() / "not-a-folder", "x");
  r.t.services().image_cache_folder =
      std::make_shared<const fs::path>(r.dir.path() / "not-a-folder" / "images");
  ::testing::internal::CaptureStderr();
  r.t.send(msg::ClearCache{});
  const bool settled = r.t.settle();
  const std::string printed = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(settled);
  EXPECT_TRUE(r.view().core.toasts.empty());
  EXPECT_TRUE(printed.starts_with("failed to clear the image cache: ")) << printed;
  // One newline in all, together with the check that the text ends with it, means exactly one line
  // was printed.
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
  EXPECT_TRUE(printed.ends_with("\n"));
}

TEST(UpdateOffer, ThePromptShowsTheNotesAndSkipDoesNothing) {
  uikit::ensure_test_application();
  RuntimeView r;
  FakeOpener opener(r.dir.path());
  const UpdateOffer offer{.version = "4.2.0", .notes = "", .url = r.url() + "/lumora.AppImage"};
  // An answer is the index of the pressed button: 0 is "Download now" and 1 is "Skip". No value
  // means that the prompt was closed without a choice.
  const std::optional<std::size_t> answers[] = {1, std::nullopt};
  for (const std::optional<std::size_t> answer : answers) {
    SCOPED_TRACE(answer ? "Skip" : "dismissed");
    // Both lists are emptied so that index 0 belongs to the current round.
    r.platform.prompts.clear();
    r.platform.prompt_answers.clear();
    r.t.send(msg::UpdateChecked{offer});
    ASSERT_EQ(r.platform.prompts.size(), 1u);
    const uikit::Prompt& prompt = r.platform.prompts[0];
    EXPECT_EQ(prompt.level, uikit::PromptLevel::Info);
    EXPECT_EQ(prompt.message,
              "A new version of Lumora is available! Would you like to download it now?");
    EXPECT_EQ(prompt.detail, "");
    EXPECT_EQ(prompt.buttons, (Arguments{"Download now", "Skip"}));
    r.platform.prompt_answers[0](answer);
    ASSERT_TRUE(r.t.settle());
  }
  EXPECT_TRUE(r.view().core.toasts.empty());
  // Declining leaves no trace, not even an empty download folder.
  EXPECT_FALSE(fs::exists(r.folder()));
  // The offer's address points at this server, so a download started by mistake would show up
  // here.
  EXPECT_TRUE(r.server->requests().empty());
  EXPECT_TRUE(opener.runs().empty());
}

TEST(UpdateOffer, DownloadNowSavesTheFileIntoTheDownloadFolderAndRevealsIt) {
  uikit::ensure_test_application();
  RuntimeView r;
  FakeOpener opener(r.dir.path());
  const std::string body(100000, 'u');
  r.server->route("GET", "/releases/lumora-4.2.0.AppImage",
                  fake_service::Reply{.content_type = "application/octet-stream", .body = body});
  r.t.send(msg::UpdateChecked{UpdateOffer{.version = "4.2.0",
                                          .notes = "Faster grid",
                                          .url = r.url() + "/releases/lumora-4.2.0.AppImage"}});
  ASSERT_EQ(r.platform.prompts.size(), 1u);
  EXPECT_EQ(r.platform.prompts[0].detail, "Faster grid");
  // Button 0 is "Download now"; calling the stored callback stands for the click.
  r.platform.prompt_answers[0](0);

  EXPECT_EQ(r.toasts(), Arguments{"Downloading update"});
  ASSERT_TRUE(r.wait_for_toasts(2));
  // The file gets a fixed name, not the one in the address: lumora-4.2.0.AppImage is saved as
  // LumoraUpdate.AppImage.
  const fs::path saved = r.folder() / "LumoraUpdate.AppImage";
  EXPECT_EQ(r.toasts()[1], "Update saved: LumoraUpdate.AppImage");
  EXPECT_EQ(lumora::testing::read_bytes(saved), body);
  // No partial file may stay beside the finished one.
  EXPECT_FALSE(fs::exists(saved.string() + ".part"));
  EXPECT_EQ(opener.next_run(), Arguments{saved.parent_path().string()});
  // The file is shown, never started; the program keeps running.
  EXPECT_EQ(fs::status(saved).permissions() & fs::perms::owner_exec, fs::perms::none);
}

TEST(UpdateOffer, AFailedDownloadToastsTheErrorAndRevealsNothing) {
  uikit::ensure_test_application();
  RuntimeView r;
  FakeOpener opener(r.dir.path());
  // The acceptance is sent directly, without a prompt. The server has no route for the address, so
  // the download fails.
  r.t.send(msg::UpdateAccepted{
      UpdateOffer{.version = "4.2.0", .notes = "", .url = r.url() + "/missing.AppImage"}});
  ASSERT_TRUE(r.t.settle());
  EXPECT_EQ(r.toasts(),
            (Arguments{"Downloading update", "Download error Check you internet connection"}));
  EXPECT_TRUE(opener.runs().empty()) << "the outcome was applied and asked nothing more";
  EXPECT_FALSE(fs::exists(r.folder() / "LumoraUpdate.AppImage"));
}

}  // namespace
}  // namespace lumora::app
