// Copy image, open and share on a photo's file in the download folder, the shell actions on
// paths, and the fake xdg-open that shows what a started program receives.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/command_fixture.hpp"
#include "lumora/app/app/file_commands.hpp"
#include "lumora/app/imaging/rgba_image.hpp"
#include "lumora/app/platform/shell.hpp"
#include "lumora/core/ledger/ledger.hpp"
#include "uikit/test_window.hpp"

namespace lumora::app {
namespace {

using testing::body;
using testing::CommandRoot;
using testing::FakeOpener;
using testing::read_file;
using testing::ScratchDir;
using testing::wait_until;
namespace fs = std::filesystem;

using Arguments = std::vector<std::string>;

// A 2 x 1 picture: one opaque red pixel, one half-transparent blue one.
imaging::RgbaImage two_pixels() {
  // Four bytes a pixel in the order red, green, blue, alpha, so 2 x 1 takes eight values. The
  // alpha of 128 matters: a copy that dropped or forced alpha would no longer equal these pixels.
  return imaging::RgbaImage{.width = 2, .height = 1, .pixels = {255, 0, 0, 255, 0, 0, 255, 128}};
}

std::string png_bytes(const imaging::RgbaImage& image) {
  const auto encoded = imaging::encode_png(image);
  EXPECT_TRUE(encoded.has_value());
  return std::string(encoded->begin(), encoded->end());
}

// Runs the UI executor until the newest toast is the download error, and returns whether it came.
// Only the last toast is compared, because a fetch may have put "Download started" before it.
bool pump_until_error(CommandRoot& fixture) {
  return testing::pump_until(*fixture.root.executor, [&] {
    const Arguments toasts = fixture.toasts();
    return !toasts.empty() && toasts.back() == "Download error Check you internet connection";
  });
}

// Each name holds something a command line would split, expand or run, so a path that went through
// one would arrive changed or in several pieces. None of the targets is created: starting the
// opener succeeds for a path that does not exist.
TEST(OpenWithShell, EachPathArrivesAsOneLiteralArgument) {
  uikit::ensure_test_application();
  ScratchDir dir;
  FakeOpener opener(dir.path);
  // The touch commands inside the names below would create this file if anything ran them, so its
  // absence at the end is the proof.
  const fs::path marker = dir.path / "ran";
  const std::string ran = marker.string();
  struct Row {
    const char* name;
    fs::path target;
    std::string expected;
  };
  // The last row is relative and must arrive made absolute against the current directory: with
  // /work as that directory, "--help" becomes "/work/--help", which no program can take for an
  // option.
  const fs::path cwd = fs::current_path();
  const Row rows[] = {
      {"blanks", dir.path / "my photos" / "a b.jpg", (dir.path / "my photos" / "a b.jpg").string()},
      {"quotes", dir.path / "it's \"quoted\".jpg", (dir.path / "it's \"quoted\".jpg").string()},
      {"command substitution", dir.path / ("$(touch " + ran + ")"),
       (dir.path / ("$(touch " + ran + ")")).string()},
      {"back quotes and a semicolon", dir.path / ("x; touch " + ran + " `touch " + ran + "`"),
       (dir.path / ("x; touch " + ran + " `touch " + ran + "`")).string()},
      {"leading dash in a component", dir.path / "-n", (dir.path / "-n").string()},
      {"relative with a leading dash", "--help", (cwd / "--help").string()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(platform::open_with_shell(row.target).has_value());
    // Read before the next row starts, so each run is matched to its own path. The one-element
    // list also shows that no extra argument was passed.
    EXPECT_EQ(opener.next_run(), Arguments{row.expected});
  }
  EXPECT_FALSE(fs::exists(marker)) << "nothing of a path is run";
}

TEST(OpenPath, ActsByKind) {
  uikit::ensure_test_application();
  CommandRoot fixture;
  FakeOpener opener(fixture.dir.path);
  // Two missing levels, so creating only the last one would fail.
  const fs::path folder = fixture.dir.path / "new folder" / "inside";

  open_path(fixture.view(), ShellOpenKind::Folder, folder);
  EXPECT_TRUE(fs::is_directory(folder)) << "created with its parents";
  EXPECT_EQ(opener.next_run(), Arguments{folder.string()});

  // Never created, unlike the folder above: a file's path is handed on without being made first.
  const fs::path file = fixture.dir.path / "a b.jpg";
  open_path(fixture.view(), ShellOpenKind::File, file);
  EXPECT_EQ(opener.next_run(), Arguments{file.string()});

  ::testing::internal::CaptureStderr();
  open_path(fixture.view(), ShellOpenKind::Share, file);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // That nothing was started can only be shown by waiting, so the wait is kept to 200 ms.
  EXPECT_EQ(opener.next_run(std::chrono::milliseconds(200)), std::nullopt);
  EXPECT_TRUE(fixture.view().toasts.empty());
}

TEST(OpenPath, AFailureIsPrintedAndToasted) {
  uikit::ensure_test_application();
  CommandRoot fixture;
  struct Row {
    const char* name;
    ShellOpenKind kind;
    fs::path path;
    std::string printed_start;
  };
  // A directory cannot be made below a regular file, whatever the user's rights, so the second row
  // fails for every account that runs the tests.
  const fs::path blocker = fixture.dir.path / "plain file";
  testing::write_file(blocker, "x");
  const Row rows[] = {
      {"no opener on PATH", ShellOpenKind::File, fixture.dir.path / "1.jpg",
       "File " + (fixture.dir.path / "1.jpg").string() + ": could not start xdg-open"},
      {"a folder that cannot be made", ShellOpenKind::Folder, blocker / "sub",
       "Folder " + (blocker / "sub").string() + ": "},
  };
  const char* saved = std::getenv("PATH");
  // Copied because the pointer from getenv may no longer be valid once setenv has changed the
  // variable.
  const std::string saved_path = saved != nullptr ? saved : "";
  ::setenv("PATH", (fixture.dir.path / "empty-bin").c_str(), 1);
  // The checks in this loop are EXPECT and not ASSERT: an early return would skip the line that
  // puts PATH back, and later tests in the process would find no programs.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fixture.view().toasts.clear();
    ::testing::internal::CaptureStderr();
    open_path(fixture.view(), row.kind, row.path);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    // rfind with position 0 can match only at the start, so this is a prefix test. The folder row
    // needs it, as its expected text stops at the colon before the reason.
    EXPECT_EQ(printed.rfind(row.printed_start, 0), 0u) << printed;
    EXPECT_EQ(fixture.toasts(), Arguments{"Could not open it, sorry"});
  }
  ::setenv("PATH", saved_path.c_str(), 1);
}

TEST(CopyImageToClipboard, AFilePresentIsCopiedWithoutARequest) {
  CommandRoot fixture;
  testing::write_file(fixture.folder() / "5.png", png_bytes(two_pixels()));
  copy_image_to_clipboard(fixture.view(), fixture.item(5, "png"));
  ASSERT_TRUE(fixture.pump_toasts(1));
  EXPECT_EQ(fixture.toasts(), Arguments{"Image copied to clipboard"});
  // With no request made, the pixels below can only have come from the file in the folder.
  EXPECT_TRUE(fixture.server->requests().empty());
  ASSERT_EQ(fixture.clipboard.images.size(), 1u);
  const uikit::ClipboardImage& image = fixture.clipboard.images[0];
  EXPECT_EQ(image.width, 2);
  EXPECT_EQ(image.height, 1);
  // PNG loses nothing, so the decoded pixels must equal the originals byte for byte, the
  // half-transparent one included.
  EXPECT_EQ(image.rgba, two_pixels().pixels);
  ASSERT_EQ(fixture.view().state.ledger_entries.size(), 1u) << "recorded again";
  EXPECT_EQ(fixture.view().state.ledger_entries[0].path, fixture.folder() / "5.png");
}

TEST(CopyImageToClipboard, AMissingFileIsDownloadedFirst) {
  CommandRoot fixture;
  // The format comes from the bytes: a PNG behind a ".jpg" name.
  fixture.serve(6, body(png_bytes(two_pixels())));
  copy_image_to_clipboard(fixture.view(), fixture.item(6));
  ASSERT_TRUE(fixture.pump_toasts(2));
  EXPECT_EQ(fixture.toasts(), (Arguments{"Download started", "Image copied to clipboard"}));
  EXPECT_EQ(fixture.server->requests().size(), 1u);
  ASSERT_EQ(fixture.clipboard.images.size(), 1u);
  EXPECT_EQ(fixture.clipboard.images[0].rgba, two_pixels().pixels);
  // The ledger file is read back and compared with the entries in memory, so recording without
  // saving would fail here.
  EXPECT_EQ(load_ledger(*fixture.view().ledger_path).entries, fixture.view().state.ledger_entries);
}

// A photo is recorded once its picture has been decoded, before the clipboard is tried. So a
// refusing clipboard leaves a ledger entry behind, while a bad file or a failed fetch leaves none;
// the toast is the same for all three.
TEST(CopyImageToClipboard, FailuresLeaveTheClipboardAlone) {
  struct Row {
    const char* name;
    std::string file;  // in place before the command; empty: fetched, and the server says 404
    bool refuse;
    bool recorded;
    const char* printed;
  };
  const Row rows[] = {
      {"undecodable file", "this is not a picture", false, false, ""},
      {"download fails", "", false, false, ""},
      {"clipboard refuses", "png", true, true, "clipboard: the clipboard is owned elsewhere\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CommandRoot fixture;
    fixture.clipboard.refuse = row.refuse;
    // "png" stands for a valid encoded picture; other text is written as it is.
    const std::string file = row.file == "png" ? png_bytes(two_pixels()) : row.file;
    if (!file.empty()) testing::write_file(fixture.folder() / "9.jpg", file);
    fixture.serve(9, fake_service::Reply{.status = 404, .body = "gone"});
    ::testing::internal::CaptureStderr();
    copy_image_to_clipboard(fixture.view(), fixture.item(9));
    // Kept in a variable and asserted after the capture has ended, since an ASSERT that returned
    // here would leave stderr captured for the tests that follow.
    const bool shown = pump_until_error(fixture);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(fixture.clipboard.images.empty());
    EXPECT_EQ(fixture.view().state.ledger_entries.empty(), !row.recorded);
    EXPECT_EQ(printed, row.printed);
    if (!file.empty()) {
      // A failed copy neither deletes nor rewrites a file that was already there.
      EXPECT_EQ(read_file(fixture.folder() / "9.jpg"), file);
    }
  }
}

TEST(OpenDownloadedItem, OpensTheFileAfterRecordingIt) {
  uikit::ensure_test_application();
  CommandRoot fixture;
  FakeOpener opener(fixture.dir.path);
  fixture.serve(3, body("photo"));
  open_downloaded_item(fixture.view(), fixture.item(3));
  ASSERT_TRUE(testing::pump_until(*fixture.root.executor,
                                  [&] { return !fixture.view().state.ledger_entries.empty(); }));
  const auto run = opener.next_run();
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(*run, Arguments{(fixture.folder() / "3.jpg").string()});
  EXPECT_EQ(fixture.toasts(), Arguments{"Download started"});
  EXPECT_EQ(fixture.view().state.ledger_entries.size(), 1u);

  // Now present: no toast, no request, a new ledger time.
  fixture.view().toasts.clear();
  // An old time is planted because ledger times show whole seconds: two openings within one second
  // could otherwise look the same, and the wait below would not end.
  fixture.view().state.ledger_entries[0].downloaded_at = "2000-01-01T00:00:00Z";
  open_downloaded_item(fixture.view(), fixture.item(3));
  ASSERT_TRUE(testing::pump_until(*fixture.root.executor, [&] {
    return fixture.view().state.ledger_entries[0].downloaded_at != "2000-01-01T00:00:00Z";
  }));
  ASSERT_TRUE(opener.next_run().has_value());
  EXPECT_TRUE(fixture.view().toasts.empty());
  // Still the one request of the first opening.
  EXPECT_EQ(fixture.server->requests().size(), 1u);
  // The entry was renewed in place, not joined by a second one for the same photo.
  ASSERT_EQ(fixture.view().state.ledger_entries.size(), 1u);
  EXPECT_NE(fixture.view().state.ledger_entries[0].downloaded_at, "2000-01-01T00:00:00Z");
}

TEST(ShareDownloadedItem, DownloadsRecordsAndSaysSharingIsUnavailable) {
  CommandRoot fixture;
  fixture.serve(4, body("photo"));
  ::testing::internal::CaptureStderr();
  // The capture has to last until the second toast, because the message is printed only after the
  // download, while the executor is being pumped.
  share_downloaded_item(fixture.view(), fixture.item(4), uikit::Point{10, 20});
  ASSERT_TRUE(fixture.pump_toasts(2));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "share: no share sheet on this platform\n");
  EXPECT_EQ(fixture.toasts(), (Arguments{"Download started", "Sharing is not available here"}));
  EXPECT_EQ(read_file(fixture.folder() / "4.jpg"), "photo");
  EXPECT_EQ(fixture.view().state.ledger_entries.size(), 1u);
}

// The passwd home is a path that appears in no expected value, so falling back to it would show.
// Without HOME the result is the relative "Pictures", not "/ignored/Pictures".
TEST(DefaultPicturesDir, ComesFromHome) {
  const auto with_home = [](std::optional<std::string> home) {
    return Environment{.variable = [home](std::string_view name) -> std::optional<std::string> {
                         return name == "HOME" ? home : std::nullopt;
                       },
                       .passwd_home = [] { return std::optional<std::string>("/ignored"); }};
  };
  EXPECT_EQ(platform::default_pictures_dir(with_home("/home/ann")), fs::path("/home/ann/Pictures"));
  EXPECT_EQ(platform::default_pictures_dir(with_home(std::nullopt)), fs::path("Pictures"));
}

}  // namespace
}  // namespace lumora::app
