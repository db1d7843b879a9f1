// The runtime executor's steps that go to the desktop: the folder picker and its answer, the
// popup menus, the clipboard, links, quitting and minimising.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "shell/runtime_fixture.hpp"
#include "support/test_application.hpp"

namespace lumora::app {
namespace {

using testing::effects_of;
using testing::RuntimeView;
namespace fs = std::filesystem;

// Sends desktop messages to a view whose platform is a fake that records calls and keeps the
// picker's callbacks, so a test plays the user by calling an answer itself. Settings change in
// memory at once and reach their file through a later write, which is why some checks pump first.
// The last test adds a fake window and application to watch minimising and quitting.
TEST(FolderPicker, ThePickedFolderIsStoredExactlyAndSaved) {
  RuntimeView r;
  r.t.send(msg::ChangeDownloadFolder{});
  ASSERT_EQ(r.platform.pickers.size(), 1u);
  EXPECT_EQ(r.platform.pickers[0].confirm_label, "Pick Downloads folder");
  // Not normalised: the path is kept as the picker gave it; only the first counts.
  const fs::path picked = r.dir.path() / "My Photos" / ".." / "odd name ' here";
  r.platform.picker_answers[0]({picked, r.dir.path() / "second"});
  EXPECT_EQ(r.view().core.settings.download_folder, picked);
  const fs::path settings = *r.t.services().settings_path;
  EXPECT_TRUE(r.t.pump_until([&] { return load_settings(settings).download_folder == picked; }))
      << "written off the UI thread";
  EXPECT_TRUE(r.view().core.toasts.empty());
}

TEST(FolderPicker, ACancelledPickerChangesNothing) {
  RuntimeView r;
  const fs::path before = r.view().core.settings.download_folder.value();
  r.t.send(msg::ChangeDownloadFolder{});
  ASSERT_EQ(r.platform.picker_answers.size(), 1u);
  // An empty list is how the picker reports that it was cancelled. The missing settings file below
  // shows that no save was asked for either.
  r.platform.picker_answers[0]({});
  EXPECT_EQ(r.view().core.settings.download_folder, before);
  EXPECT_FALSE(fs::exists(*r.t.services().settings_path));
}

TEST(FolderPicker, AnAnswerAfterTheViewIsGoneIsDropped) {
  RuntimeView r;
  r.t.send(msg::ChangeDownloadFolder{});
  ASSERT_EQ(r.platform.picker_answers.size(), 1u);
  // The path is copied while the view is still there, then the view goes before the answer comes.
  const fs::path settings = *r.t.services().settings_path;
  r.t.root.reset();
  r.platform.picker_answers[0]({"/somewhere"});  // nothing to reach, nothing to crash
  EXPECT_FALSE(fs::exists(settings));
}

TEST(DesktopSteps, MenusClipboardAndLinksGoToThePlatform) {
  RuntimeView r;
  r.state().items = {testing::photo(3)};
  r.t.send(msg::ShowCardMenu{.item_id = 3, .at = {12, 34}});
  r.t.send(msg::ShowAppMenu{.at = {1, 2}});
  // Each menu opens at the point its message carried, in the order sent.
  EXPECT_EQ(r.platform.popups, (std::vector<uikit::Point>{{12, 34}, {1, 2}}));
  // Each channel becomes two upper-case hex digits: 0 is 00, 171 is 10 * 16 + 11 or AB, and 255 is
  // FF.
  r.t.send(msg::CopyColor{PaletteColor{0, 171, 255}});
  EXPECT_EQ(r.platform.clipboard_texts, std::vector<std::string>{"#00ABFF"});
  r.t.send(msg::OpenWebLink{"https://lumora.test/page"});
  r.t.send(msg::OpenWebLink{"javascript:alert(1)"});  // not a web link: dropped
  EXPECT_EQ(r.platform.opened, std::vector<std::string>{"https://lumora.test/page"});
}

TEST(DesktopSteps, QuitAndMinimiseReachTheApplicationAndItsWindow) {
  uikit::ManualExecutor app_executor;
  testing::TestApplication app(app_executor);
  testing::FakeShellWindow shell;
  // The view gets plain pointers to the window and the application, so both are declared before it
  // and outlive it.
  RuntimeView r({.shell_window = &shell, .application = &app});
  r.t.send(msg::Minimize{});
  EXPECT_EQ(shell.minimized, 1);
  r.t.send(msg::CloseWindow{});
  EXPECT_EQ(app.log, std::vector<std::string>{"quit"});
  // Read without pumping: on closing, the bounds must be in the file by the time the send returns,
  // since a later write could be lost when the program quits.
  EXPECT_EQ(load_settings(*r.t.services().settings_path).window, (WindowState{40, 30, 1000, 700}))
      << "the bounds were saved first";
}

}  // namespace
}  // namespace lumora::app
