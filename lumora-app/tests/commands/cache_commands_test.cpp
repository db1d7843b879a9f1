/*
 * Runs clear_cache and pick_download_folder against a bare root view, with real files in temporary
 * folders. Clearing has two halves: the view forgets its image urls within the call, while the
 * folder is reset by a job whose outcome reaches the view later, so a test calls settle() before
 * it looks at toasts or the disk. Picking a folder goes through a scripted platform that records
 * the request and keeps the answer callback, which the test then calls itself with folders, with
 * none, or after the view is gone.
 */
#include "lumora/app/app/cache_commands.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/root_fixture.hpp"
#include "support/scripted_platform.hpp"
#include "lumora/core/settings/settings.hpp"
#include "test_support/files.hpp"
#include "uikit/image.hpp"

namespace lumora::app {
namespace {

using testing::toast_texts;

namespace fs = std::filesystem;
using testing::BareRoot;
using testing::ScriptedPlatform;

// A root view whose jobs are counted, so a test can wait for their outcome to be applied.
struct CacheRoot : BareRoot {
  // Shared rather than a plain member, since the callback and its tokens hold their own copies and
  // can outlive this struct.
  std::shared_ptr<int> running = std::make_shared<int>(0);
  CacheRoot() {
    // Replaces the view's hand_back with one that calls this function to get a token: the count
    // goes up when the token is made and down when its last copy is dropped.
    view().hand_back = HandBack<Lumora>(executor, handle(), [running = running] {
      ++*running;
      // A shared_ptr built from nullptr with a deleter still runs that deleter, so the token needs
      // no object behind it. Two overlapping jobs take the count 0, 1, 2 and back to 0.
      return std::shared_ptr<void>(nullptr, [running](void*) { --*running; });
    });
  }
  // Call it after the command under test: with no job begun the count is already 0 and there is
  // nothing to wait for. The result tells whether the count got back to 0.
  bool settle() {
    return testing::pump_until(*executor, [&] { return *running == 0; });
  }
};

TEST(ClearCache, ReleasesEveryBandImageAndResetsTheFolder) {
  lumora::testing::TempDir temp;
  const fs::path folder = temp.path() / "images";
  lumora::testing::write_bytes(folder / "ef09e0f4895a251d-3", "abc");
  // A file in a subfolder makes sure that the reset clears the whole tree and not just the top
  // level.
  lumora::testing::write_bytes(folder / "nested" / "left-over", "x");

  CacheRoot root;
  uikit::ImageCache cache(nullptr, nullptr, *root.executor);
  uikit::set_image_cache(*root.window, &cache);
  const std::vector<std::string> band = {"https://img.test/1.jpg", "https://img.test/2.jpg"};
  // Requesting a url gives it an entry in the cache, without which the later check that find()
  // returns null would prove nothing.
  for (const std::string& url : band) (void)cache.request(uikit::image_source(url));
  const std::string kept = "https://img.test/not-in-the-band.jpg";
  (void)cache.request(uikit::image_source(kept));
  Lumora& view = root.view();
  view.band_image_urls = {band.begin(), band.end()};
  view.opened_item_image_urls = {"https://img.test/open.jpg"};

  // Twice in a row: each reset removes and recreates the folder.
  clear_cache(view, std::make_shared<const fs::path>(folder));
  // Starts before the first outcome has been applied and finds the url sets already empty, yet it
  // still resets the folder and earns its own toast, hence two toasts below.
  clear_cache(view, std::make_shared<const fs::path>(folder));
  EXPECT_TRUE(view.band_image_urls.empty());
  EXPECT_TRUE(view.opened_item_image_urls.empty());
  for (const std::string& url : band) EXPECT_EQ(cache.find(uikit::image_source(url)), nullptr);
  // This url was requested but is not in the view's sets, so its entry must survive: clearing
  // releases the view's images, not the entire cache.
  EXPECT_NE(cache.find(uikit::image_source(kept)), nullptr);
  EXPECT_TRUE(view.toasts.empty()) << "the toast waits for the reset";

  ASSERT_TRUE(root.settle());
  EXPECT_EQ(toast_texts(view), (std::vector<std::string>{std::string(cache_cleared_message),
                                                         std::string(cache_cleared_message)}));
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(fs::is_empty(folder));
  // The cache is declared after root and so is destroyed first; the window must let go of its
  // pointer before that.
  uikit::set_image_cache(*root.window, nullptr);
}

TEST(ClearCache, AFailedResetPrintsOneLineAndShowsNoSuccessToast) {
  lumora::testing::TempDir temp;
  // A file where a folder must be: the cache cannot be created again under it.
  lumora::testing::write_bytes(temp.path() / "not-a-folder", "x");
  // The parent is a regular file, so creating the folder fails whatever permissions the test runs
  // with.
  const fs::path folder = temp.path() / "not-a-folder" / "images";

  CacheRoot root;
  ::testing::internal::CaptureStderr();
  clear_cache(root.view(), std::make_shared<const fs::path>(folder));
  // Kept in a variable and asserted later, because a failing ASSERT returns at once and would
  // leave stderr captured.
  const bool settled = root.settle();
  const std::string printed = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(settled);
  EXPECT_TRUE(root.view().toasts.empty());
  EXPECT_TRUE(printed.starts_with("failed to clear the image cache: ")) << printed;
  // One newline in total, together with the check that the text ends in one, means exactly one
  // complete line. The cause after the prefix is left open.
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
  EXPECT_TRUE(printed.ends_with("\n"));
}

// A null folder means that there is nothing on disk to reset, so no job has to be awaited and the
// toast is there without settle().
TEST(ClearCache, WithoutADiskCacheStillForgetsTheImagesAndToastsAtOnce) {
  CacheRoot root;
  root.view().band_image_urls = {"https://img.test/1.jpg"};
  clear_cache(root.view(), nullptr);
  EXPECT_TRUE(root.view().band_image_urls.empty());
  EXPECT_EQ(toast_texts(root.view()),
            (std::vector<std::string>{std::string(cache_cleared_message)}));
  EXPECT_TRUE(root.window->dirty());
}

TEST(PickDownloadFolder, StoresThePickedFolderExactlyAndSavesIt) {
  lumora::testing::TempDir temp;
  CacheRoot root;
  ScriptedPlatform platform;
  Lumora& view = root.view();
  view.platform = &platform;
  view.settings_path = temp.path() / "settings.json";

  pick_download_folder(view);
  // An ASSERT, since the lines below index the first picker and its answer.
  ASSERT_EQ(platform.pickers.size(), 1u);
  EXPECT_EQ(platform.pickers[0].confirm_label, "Pick Downloads folder");
  // Not normalised: the path is kept as the picker gave it.
  const fs::path picked = temp.path() / "My Photos" / ".." / "odd name ' here";
  platform.picker_answers[0]({picked, temp.path() / "second"});

  // Paths compare element by element without resolving "..", so a normalised path would fail here
  // even though it names the same place. Of the two folders in the answer, the first is taken.
  EXPECT_EQ(view.settings.download_folder, picked);
  // Read back from disk, so the space, the quote and the ".." must also survive saving and
  // loading.
  EXPECT_EQ(load_settings(*view.settings_path).download_folder, picked);
  EXPECT_TRUE(view.toasts.empty());
}

TEST(PickDownloadFolder, ACancelledPickerChangesNothing) {
  lumora::testing::TempDir temp;
  CacheRoot root;
  ScriptedPlatform platform;
  Lumora& view = root.view();
  view.platform = &platform;
  view.settings_path = temp.path() / "settings.json";
  view.settings.download_folder = temp.path() / "before";

  pick_download_folder(view);
  ASSERT_EQ(platform.picker_answers.size(), 1u);
  // An empty list is how the picker reports a cancel.
  platform.picker_answers[0]({});

  EXPECT_EQ(view.settings.download_folder, temp.path() / "before");
  // No settings file exists at all, which shows that nothing was saved, not even the old value.
  EXPECT_FALSE(fs::exists(*view.settings_path));
  EXPECT_TRUE(view.toasts.empty());
}

// The platform is declared first and outlives the root, so its stored callback can still be called
// once the view has been destroyed.
TEST(PickDownloadFolder, AnAnswerAfterTheViewIsGoneIsDropped) {
  ScriptedPlatform platform;
  auto root = std::make_unique<CacheRoot>();
  root->view().platform = &platform;
  pick_download_folder(root->view());
  root.reset();
  platform.picker_answers[0]({"/somewhere"});  // nothing to reach, nothing to crash
}

}  // namespace
}  // namespace lumora::app
