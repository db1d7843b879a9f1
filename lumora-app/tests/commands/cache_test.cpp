// The menu's "Clear Cache" and "Change Download Folder".

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "shell/commands_fixture.hpp"

namespace lumora::app {
namespace {

using testing::CommandView;
using testing::effects_of;
namespace fs = std::filesystem;

using testing::cache_cleared;

// Here clearing is seen as messages in and effects out: update() changes the view's state and
// returns the steps to carry out, which are compared as values. The outcome of the reset comes
// back as a message of its own.
TEST(ClearCache, ReleasesEveryImageTheViewHoldsAndResetsTheFolder) {
  CommandView c;
  c.t.services().image_cache_folder = std::make_shared<const fs::path>(c.dir.path() / "images");
  FrameBookkeeping& frame = c.view().frame;
  // Listed as 2 then 1, while the expected release names 1 then 2: the order of listing here does
  // not carry over.
  frame.band_image_urls = {"https://img.test/2.jpg", "https://img.test/1.jpg"};
  frame.opened_item_image_urls = {"https://img.test/open.jpg"};
  frame.opened_item_own_urls = {"https://img.test/open.jpg"};

  EXPECT_EQ(c.t.update(msg::ClearCache{}),
            effects_of(step::ReleaseImages{{"https://img.test/1.jpg", "https://img.test/2.jpg"}},
                       step::ResetImageCache{}))
      << "the toast waits for the reset";
  EXPECT_TRUE(frame.band_image_urls.empty());
  EXPECT_TRUE(frame.opened_item_image_urls.empty());
  EXPECT_TRUE(frame.opened_item_own_urls.empty());

  // The first clear emptied the sets, so the release step drops out while the folder reset stays.
  EXPECT_EQ(c.t.update(msg::ClearCache{}), effects_of(step::ResetImageCache{}))
      << "nothing left to release; each clear resets the folder again";
  // The toast depends on the reported outcome: true yields it, false yields no effects at all.
  EXPECT_EQ(c.t.update(msg::ImageCacheReset{.reset = true}),
            effects_of(step::Toast{cache_cleared}));
  EXPECT_TRUE(c.t.update(msg::ImageCacheReset{.reset = false}).empty()) << "printed by the job";
}

// Without a folder there is no reset to wait for, so the toast comes in the same batch as the
// release and right after it.
TEST(ClearCache, WithoutADiskCacheStillForgetsTheImagesAndToastsAtOnce) {
  CommandView c;
  c.t.services().image_cache_folder = nullptr;
  c.view().frame.band_image_urls = {"https://img.test/1.jpg"};
  EXPECT_EQ(
      c.t.update(msg::ClearCache{}),
      effects_of(step::ReleaseImages{{"https://img.test/1.jpg"}}, step::Toast{cache_cleared}));
  EXPECT_TRUE(c.view().frame.band_image_urls.empty());
}

TEST(ChangeDownloadFolder, StoresThePickedFolderExactlyAndSavesIt) {
  CommandView c;
  // The first message just asks for the picker. The setting changes when the second message brings
  // the chosen path.
  EXPECT_EQ(c.t.update(msg::ChangeDownloadFolder{}), effects_of(step::PickDownloadFolder{}));
  // Not normalised: the path is kept as the picker gave it.
  const fs::path picked = c.dir.path() / "My Photos" / ".." / "odd name ' here";
  const ShellEffects effects = c.t.update(msg::DownloadFolderPicked{picked});
  EXPECT_EQ(c.view().core.settings.download_folder, picked);
  // The save step carries the settings themselves, compared after the update, so it must already
  // contain the new folder.
  EXPECT_EQ(effects, effects_of(step::SaveSettings{c.view().core.settings}));
}

}  // namespace
}  // namespace lumora::app
