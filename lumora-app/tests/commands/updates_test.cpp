// The update check's offer: the prompt asked for, the download into the download folder, the
// file shown in the file manager; which addresses may be downloaded and what the file is named.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lumora/app/commands/updates.hpp"
#include "shell/commands_fixture.hpp"

namespace lumora::app {
namespace {

using testing::CommandView;
using testing::effects_of;
namespace fs = std::filesystem;

using testing::download_error;

// update() returns the steps without running them, so the prompt is only asked for here, with the
// whole offer passed on for the later answer. An UpdateChecked without an offer yields no steps,
// and no toast either.
TEST(UpdateChecked, AnOfferIsPromptedAndNoOfferAsksNothing) {
  CommandView c;
  const UpdateOffer offer{.version = "4.2.0", .notes = "Faster grid", .url = "https://cdn.test/x"};
  EXPECT_EQ(c.t.update(msg::UpdateChecked{offer}), effects_of(step::PromptForUpdate{offer}));
  EXPECT_TRUE(c.t.update(msg::UpdateChecked{}).empty());
}

// The address lends only its extension to the target. The version 4.2.0 is not part of the name,
// so a later AppImage update would aim at the same path in the same folder.
TEST(UpdateAccepted, DownloadsIntoTheDownloadFolderUnderItsOwnName) {
  CommandView c;
  const std::string url = "https://cdn.lumora.test/releases/lumora-4.2.0.AppImage";
  EXPECT_EQ(
      c.t.update(msg::UpdateAccepted{UpdateOffer{.version = "4.2.0", .notes = "", .url = url}}),
      effects_of(step::Toast{"Downloading update"},
                 step::DownloadUpdate{.url = url, .target = c.folder() / "LumoraUpdate.AppImage"}));
}

TEST(UpdateAccepted, AnAddressThatIsNotHttpsIsRefusedAndPrintedWithoutTheAddress) {
  CommandView c;
  ::testing::internal::CaptureStderr();
  // The effects are kept in a variable so that the captured output can be read first; the refusal
  // is printed during update() itself, not by a later step.
  const ShellEffects effects = c.t.update(msg::UpdateAccepted{UpdateOffer{
      .version = "4.2.0", .notes = "", .url = "http://updates.lumora.test/lumora.AppImage"}});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "update: refused a download address that is not https\n");
  // The error toast is the only step: neither the "Downloading update" toast nor a DownloadUpdate
  // may appear next to it.
  EXPECT_EQ(effects, effects_of(step::Toast{download_error}));
}

TEST(UpdateDownloaded, TheFileIsShownNeverStarted) {
  CommandView c;
  const fs::path saved = c.folder() / "LumoraUpdate.AppImage";
  // The toast names just the file, while the step carries the full path. The kind is Reveal, which
  // is what keeps the downloaded program from being run.
  EXPECT_EQ(c.t.update(msg::UpdateDownloaded{saved}),
            effects_of(step::Toast{"Update saved: LumoraUpdate.AppImage"},
                       step::OpenPath{.kind = ShellOpenKind::Reveal, .path = saved}));
  // An UpdateDownloaded without a path is how a failure arrives; it gives the same text as a
  // refused address.
  EXPECT_EQ(c.t.update(msg::UpdateDownloaded{}), effects_of(step::Toast{download_error}))
      << "a failed download reveals nothing";
}

// Each row that is refused differs from an allowed one in a single respect: the scheme, a host
// that merely starts like the loopback address, a user part, a missing host or a space. The scheme
// is compared without regard to case, so HTTPS passes.
TEST(UpdateDownload, OnlyHttpsAddressesAreAllowed) {
  struct Row {
    const char* url;
    bool allowed;
  };
  const Row rows[] = {
      {"https://cdn.lumora.test/lumora.AppImage", true},
      {"HTTPS://cdn.lumora.test/lumora.AppImage", true},
      {"http://cdn.lumora.test/lumora.AppImage", false},
      {"http://127.0.0.1.evil.test/x", false},
      {"http://127.0.0.1@evil.test/x", false},
      {"https://user@cdn.lumora.test/x", false},
      {"http://127.0.0.1:8080/x", true},  // the local service of the demo and the tests
      {"http://localhost/x", true},
      {"http://[::1]:9/x", true},
      {"ftp://cdn.lumora.test/x", false},
      {"file:///usr/bin/x", false},
      {"https://", false},
      {"https://cdn.lumora.test/a b", false},
      {"", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.url);
    EXPECT_EQ(is_update_download_allowed(row.url), row.allowed);
  }
}

// The result is used as a file name in the download folder, so nothing from the address may add a
// separator or a second name. In lumora.deb?sig=abc the query is cut before the extension is read,
// which leaves .deb; where the extension holds anything but plain letters and digits, as in x.a-b,
// the bare name is used.
TEST(UpdateDownload, TheFileNameKeepsOnlyASafeExtension) {
  struct Row {
    const char* url;
    const char* name;
  };
  const Row rows[] = {
      {"https://cdn.test/releases/lumora-4.2.0.AppImage", "LumoraUpdate.AppImage"},
      {"https://cdn.test/lumora.deb?sig=abc", "LumoraUpdate.deb"},
      {"https://cdn.test/lumora.tar.gz#top", "LumoraUpdate.gz"},
      {"https://cdn.test/..%2f..%2fbashrc", "LumoraUpdate"},
      {"https://cdn.test/release.exe/", "LumoraUpdate"},
      {"https://cdn.test/lumora", "LumoraUpdate"},
      {"https://cdn.test", "LumoraUpdate"},
      {"https://cdn.test/x.a-b", "LumoraUpdate"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.url);
    EXPECT_EQ(update_file_name(row.url), row.name);
  }
}

// Each row gives the path and the form expected between the quotes of the command. In the row with
// all five forms, every mark is followed by its own twin, so five characters become ten; replacing
// them all with one kind of quote would change the path. The prime U+2032 only looks like a quote
// and stays single.
TEST(ElevatedInstallerCommand, DoublesEverySingleQuoteForm) {
  struct Row {
    const char* name;
    std::string path;
    std::string quoted;
  };
  const Row rows[] = {
      {"no quote", "C:\\Users\\ann\\Downloads\\LumoraUpdate.exe",
       "C:\\Users\\ann\\Downloads\\LumoraUpdate.exe"},
      {"apostrophe", "C:\\Users\\it's\\Downloads\\LumoraUpdate.exe",
       "C:\\Users\\it''s\\Downloads\\LumoraUpdate.exe"},
      {"left single quotation mark", "C:\\\u2018x", "C:\\\u2018\u2018x"},
      {"right single quotation mark", "C:\\\u2019x", "C:\\\u2019\u2019x"},
      {"single low-9 quotation mark", "C:\\\u201ax", "C:\\\u201a\u201ax"},
      {"single high-reversed-9 quotation mark", "C:\\\u201bx", "C:\\\u201b\u201bx"},
      {"all five in a row", "'\u2018\u2019\u201a\u201b",
       "''\u2018\u2018\u2019\u2019\u201a\u201a\u201b\u201b"},
      {"not valid UTF-8", "C:\\\xff'x", "C:\\\ufffd''x"},
      {"a look-alike that is no quote", "C:\\\u2032x", "C:\\\u2032x"},  // prime
  };
  // The complete command line is compared, so the program, the order of the arguments and the
  // RunAs verb that asks for elevation are fixed along with the quoting.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(
        elevated_installer_command(fs::path(row.path)),
        (CommandLine{.program = "powershell",
                     .arguments = {"-NoProfile", "-Command",
                                   "Start-Process -FilePath '" + row.quoted + "' -Verb RunAs"}}));
  }
}

}  // namespace
}  // namespace lumora::app
