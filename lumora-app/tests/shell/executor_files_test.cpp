// A photo's file for real: copied to the clipboard, opened, revealed and shared through a fake
// xdg-open, each fetched from the loopback server only when it is missing; the shell actions
// on paths and their failures.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "lumora/core/ledger/ledger.hpp"
#include "platform/fake_opener.hpp"
#include "shell/commands_fixture.hpp"
#include "shell/runtime_fixture.hpp"
#include "uikit/test_support.hpp"
#include "uikit/test_window.hpp"

namespace lumora::app {
namespace {

using testing::effects_of;
using testing::FakeOpener;
using testing::photo_bytes;
using testing::RuntimeView;
namespace fs = std::filesystem;
using Arguments = std::vector<std::string>;

using testing::download_error;

// Two red pixels, as the clipboard receives them.
const std::vector<std::uint8_t> red_pixels{255, 0, 0, 255, 255, 0, 0, 255};

TEST(CopyImage, AFilePresentIsCopiedWithoutARequest) {
  RuntimeView r;
  lumora::testing::write_bytes(r.folder() / "5.png", uikit::png(2, 1));
  // The id and extension make up the file name, 5.png, so the command finds the file written above
  // and has nothing to fetch.
  r.t.send(msg::CopyPhoto{r.item(5, "png")});
  // One toast is the whole run here: "Download started" appears only when a file has to be
  // fetched.
  ASSERT_TRUE(r.wait_for_toasts(1));
  EXPECT_EQ(r.toasts(), Arguments{"Image copied to clipboard"});
  EXPECT_TRUE(r.server->requests().empty());
  ASSERT_EQ(r.platform.clipboard_images.size(), 1u);
  const uikit::ClipboardImage& image = r.platform.clipboard_images[0];
  EXPECT_EQ(image.width, 2);
  EXPECT_EQ(image.height, 1);
  // Four bytes a pixel, red, green, blue and alpha: 2 x 1 pixels make the 8 bytes compared here.
  EXPECT_EQ(image.rgba, red_pixels);
  ASSERT_EQ(r.state().ledger_entries.size(), 1u) << "recorded again";
  EXPECT_EQ(r.state().ledger_entries[0].path, r.folder() / "5.png");
}

TEST(CopyImage, AMissingFileIsDownloadedFirst) {
  RuntimeView r;
  // The format comes from the bytes: a PNG behind a ".jpg" name.
  r.serve(6, photo_bytes(uikit::png(2, 1)));
  r.t.send(msg::CopyPhoto{r.item(6)});
  ASSERT_TRUE(r.wait_for_toasts(2));
  EXPECT_EQ(r.toasts(), (Arguments{"Download started", "Image copied to clipboard"}));
  EXPECT_EQ(r.server->requests().size(), 1u);
  ASSERT_EQ(r.platform.clipboard_images.size(), 1u);
  EXPECT_EQ(r.platform.clipboard_images[0].rgba, red_pixels);
  // The ledger file is written off the UI thread, so it can lag behind the state when the last
  // toast shows. Pumping until both agree avoids reading it too early.
  const fs::path ledger = *r.t.services().ledger_path;
  EXPECT_TRUE(r.t.pump_until(
      [&] { return load_ledger(ledger).entries == r.state().ledger_entries.to_vector(); }));
}

TEST(CopyImage, FailuresLeaveTheClipboardAlone) {
  struct Row {
    const char* name;
    std::string file;  // in place before the command; empty: fetched, and the server says 404
    bool refuse;
    bool recorded;
    const char* printed;
  };
  // The rows fail at successive stages: decoding the file, fetching it, and handing the decoded
  // picture to the clipboard. Only the last gets far enough to leave a ledger entry.
  const Row rows[] = {
      {"undecodable file", "this is not a picture", false, false, ""},
      {"download fails", "", false, false, ""},
      {"clipboard refuses", "png", true, true, "clipboard: the clipboard is owned elsewhere\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RuntimeView r;
    r.platform.refuse_images = row.refuse;
    // "png" in a row stands for a real picture of 2 x 1 pixels; other text is written to the file
    // as it is.
    const std::string file = row.file == "png" ? uikit::png(2, 1) : row.file;
    if (!file.empty()) lumora::testing::write_bytes(r.folder() / "9.jpg", file);
    r.serve(9, fake_service::Reply{.status = 404, .body = "gone"});
    ::testing::internal::CaptureStderr();
    r.t.send(msg::CopyPhoto{r.item(9)});
    // Waits for the error to be the latest toast instead of for a number of toasts, because a row
    // that fetches can show "Download started" before it.
    const bool shown = r.t.pump_until([&] {
      const Arguments toasts = r.toasts();
      return !toasts.empty() && toasts.back() == download_error;
    });
    // The capture ends before the first ASSERT, which would leave the test at once. GoogleTest
    // allows one stderr capture at a time, so one left running would break the next.
    const std::string printed = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(r.platform.clipboard_images.empty());
    EXPECT_EQ(r.state().ledger_entries.empty(), !row.recorded);
    EXPECT_EQ(printed, row.printed);
    // A failed copy must leave a file that was already in place byte for byte as it was.
    if (!file.empty()) {
      EXPECT_EQ(lumora::testing::read_bytes(r.folder() / "9.jpg"), file);
    }
  }
}

TEST(OpenPhoto, OpensTheFileAfterRecordingItAndFetchesItOnlyOnce) {
  uikit::ensure_test_application();
  RuntimeView r;
  FakeOpener opener(r.dir.path());
  r.serve(3, photo_bytes("photo"));
  // Context commands carry no photo themselves; they act on the item the menu was opened for, so
  // it is set before the command is sent.
  r.view().popups.context_menu_item = r.item(3);
  r.t.send(msg::RunContextCommand{ContextCommand::Open});
  ASSERT_TRUE(r.t.pump_until([&] { return !r.state().ledger_entries.empty(); }));
  EXPECT_EQ(opener.next_run(), Arguments{(r.folder() / "3.jpg").string()});
  EXPECT_EQ(r.toasts(), Arguments{"Download started"});

  // Now present: no toast, no request, a new ledger time.
  r.view().core.toasts.clear();
  // The entry is back-dated because two opens in quick succession could carry equal time stamps.
  // With the year 2000 in place, any new record shows, and a size of still 1 shows that it
  // replaced the old one.
  Entry stale = r.state().ledger_entries[0];
  stale.downloaded_at = "2000-01-01T00:00:00Z";
  r.state().ledger_entries = LedgerEntries{stale};
  r.t.send(msg::RunContextCommand{ContextCommand::Open});
  ASSERT_TRUE(r.t.settle());
  EXPECT_EQ(opener.next_run(), Arguments{(r.folder() / "3.jpg").string()});
  EXPECT_TRUE(r.view().core.toasts.empty());
  // Still the one request of the first open; the server's list is not reset in between.
  EXPECT_EQ(r.server->requests().size(), 1u);
  ASSERT_EQ(r.state().ledger_entries.size(), 1u);
  EXPECT_NE(r.state().ledger_entries[0].downloaded_at, "2000-01-01T00:00:00Z");
}

TEST(SharePhoto, DownloadsRecordsAndSaysSharingIsUnavailable) {
  RuntimeView r;
  r.serve(4, photo_bytes("photo"));
  r.view().popups.context_menu_item = r.item(4);
  ::testing::internal::CaptureStderr();
  r.t.send(msg::RunContextCommand{ContextCommand::Share});
  const bool shown = r.wait_for_toasts(2);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "share: no share sheet on this platform\n");
  ASSERT_TRUE(shown);
  EXPECT_EQ(r.toasts(), (Arguments{"Download started", "Sharing is not available here"}));
  // The photo stays on disk and in the ledger even though the share itself cannot go ahead.
  EXPECT_EQ(lumora::testing::read_bytes(r.folder() / "4.jpg"), "photo");
  EXPECT_EQ(r.state().ledger_entries.size(), 1u);
}

TEST(OpenPath, ActsByKind) {
  uikit::ensure_test_application();
  RuntimeView r;
  FakeOpener opener(r.dir.path());
  const fs::path folder = r.dir.path() / "new folder" / "inside";

  run_on_view(r.view(), effects_of(step::OpenPath{.kind = ShellOpenKind::Folder, .path = folder}));
  ASSERT_TRUE(r.t.settle()) << "opened off the UI thread";
  EXPECT_TRUE(fs::is_directory(folder)) << "created with its parents";
  EXPECT_EQ(opener.next_run(), Arguments{folder.string()});

  ::testing::internal::CaptureStderr();
  const fs::path file = r.dir.path() / "a b.jpg";
  // Both steps name the same path, so the arguments of a run cannot tell which step started it.
  // The count below does: the folder and the file make 2, and a run for Share would make 3. The
  // space in the name shows that the path arrives as one argument.
  run_on_view(r.view(), effects_of(step::OpenPath{.kind = ShellOpenKind::Share, .path = file},
                                   step::OpenPath{.kind = ShellOpenKind::File, .path = file}));
  ASSERT_TRUE(r.t.settle());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(opener.next_run(), Arguments{file.string()});
  EXPECT_EQ(opener.runs().size(), 2u) << "Share starts nothing";
  EXPECT_TRUE(r.view().core.toasts.empty());
}

TEST(OpenPath, AFailureIsPrintedAndToasted) {
  uikit::ensure_test_application();
  RuntimeView r;
  // A plain file cannot hold a folder, so creating "sub" beneath it has to fail.
  const fs::path blocker = r.dir.path() / "plain file";
  lumora::testing::write_bytes(blocker, "x");
  struct Row {
    const char* name;
    ShellOpenKind kind;
    fs::path path;
    std::string printed_start;
  };
  const Row rows[] = {
      {"no opener on PATH", ShellOpenKind::File, r.dir.path() / "1.jpg",
       "File " + (r.dir.path() / "1.jpg").string() + ": could not start xdg-open"},
      {"a folder that cannot be made", ShellOpenKind::Folder, blocker / "sub",
       "Folder " + (blocker / "sub").string() + ": "},
  };
  const char* saved = std::getenv("PATH");
  // Copied into a string before PATH changes, because setenv may invalidate the pointer getenv
  // returned.
  const std::string saved_path = saved != nullptr ? saved : "";
  ::setenv("PATH", (r.dir.path() / "empty-bin").c_str(), 1);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The rows share one view, so toasts of the row before would otherwise be counted in this one.
    r.view().core.toasts.clear();
    ::testing::internal::CaptureStderr();
    run_on_view(r.view(), effects_of(step::OpenPath{.kind = row.kind, .path = row.path}));
    // The opener is looked up while the job runs, so PATH must stay changed until the jobs have
    // settled. EXPECT is used here because ASSERT would leave the test before PATH is restored,
    // and later tests in this process would inherit the changed one.
    EXPECT_TRUE(r.t.settle()) << "opened off the UI thread";
    const std::string printed = ::testing::internal::GetCapturedStderr();
    // Only the start is compared, since what follows it, such as the reason a folder could not be
    // made, may differ between systems.
    EXPECT_TRUE(printed.starts_with(row.printed_start)) << printed;
    EXPECT_EQ(r.toasts(), Arguments{"Could not open it, sorry"});
  }
  ::setenv("PATH", saved_path.c_str(), 1);
}

}  // namespace
}  // namespace lumora::app
