/*
 * Checks the update path on a root view, from the offer's prompt through the download to the
 * revealed file, and the functions that decide which addresses are allowed, what the file is
 * called and how the installer command quotes its path. The scripted platform records each prompt
 * with its answer callback, and a test plays the user by calling that callback. An accepted offer
 * is then fetched from a local fake service. The download ends later than the call that starts it,
 * so the tests pump the root's executor until a second toast arrives before they look at the
 * folder.
 */
#include "lumora/app/app/updater.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/root_fixture.hpp"
#include "support/scripted_platform.hpp"
#include "fake_service/fake_service.hpp"
#include "lumora/app/app/update_check.hpp"
#include "test_support/files.hpp"

namespace lumora::app {
namespace {

using testing::toast_texts;

namespace fs = std::filesystem;
using testing::BareRoot;
using testing::ScriptedPlatform;
using testing::ShellRecorder;

// The view gets a pointer to the platform member, not a copy, so an UpdateRoot has to stay where
// it was built. The download folder is a fresh temporary one, which lets the tests check for
// leftovers by asking whether it is empty.
struct UpdateRoot : BareRoot {
  ScriptedPlatform platform;
  lumora::testing::TempDir downloads;
  UpdateRoot() {
    view().platform = &platform;
    view().settings.download_folder = downloads.path();
    view().download_client = *net::HttpClient::build("lumora-test");
  }
};

TEST(UpdatePrompt, AsksWithTheOffersNotesAndSkipDoesNothing) {
  auto service = fake_service::FakeService::start();
  ASSERT_TRUE(service);
  ShellRecorder shell;
  UpdateRoot root;
  struct Row {
    const char* name;
    // The index of the pressed button in the order of prompt.buttons, so 0 is "Download now" and 1
    // is "Skip"; no value means that the prompt was closed without a choice.
    std::optional<std::size_t> answer;
  };
  for (const Row& row : {Row{"Skip", 1}, Row{"dismissed", std::nullopt}}) {
    SCOPED_TRACE(row.name);
    // Both rows share one root. Without the clearing, the second row would count two prompts and
    // answer the first one again.
    root.platform.prompts.clear();
    root.platform.prompt_answers.clear();
    offer_update(root.view(), UpdateOffer{.version = "4.2.0",
                                          .notes = "",
                                          .url = service->base_url() + "/lumora.AppImage"});
    ASSERT_EQ(root.platform.prompts.size(), 1u);
    const uikit::Prompt& prompt = root.platform.prompts[0];
    EXPECT_EQ(prompt.level, uikit::PromptLevel::Info);
    EXPECT_EQ(prompt.message,
              "A new version of Lumora is available! Would you like to download it now?");
    EXPECT_EQ(prompt.detail, "");
    EXPECT_EQ(prompt.buttons, (std::vector<std::string>{"Download now", "Skip"}));
    root.platform.prompt_answers[0](row.answer);
    // A download started by mistake gets its chance to run here, so that the checks after the loop
    // for toasts, files and requests mean something.
    root.executor->run_pending();
  }
  EXPECT_TRUE(root.view().toasts.empty());
  EXPECT_TRUE(fs::is_empty(root.downloads.path()));
  EXPECT_TRUE(service->requests().empty());
  EXPECT_TRUE(shell.opener.runs().empty());
}

TEST(UpdateDownload, DownloadNowSavesTheFileIntoTheDownloadFolderAndRevealsIt) {
  auto service = fake_service::FakeService::start();
  ASSERT_TRUE(service);
  const std::string body(100000, 'u');
  service->route("GET", "/releases/lumora-4.2.0.AppImage",
                 fake_service::Reply{.content_type = "application/octet-stream", .body = body});
  ShellRecorder shell;
  UpdateRoot root;
  offer_update(root.view(),
               UpdateOffer{.version = "4.2.0",
                           .notes = "Faster grid",
                           .url = service->base_url() + "/releases/lumora-4.2.0.AppImage"});
  ASSERT_EQ(root.platform.prompts.size(), 1u);
  EXPECT_EQ(root.platform.prompts[0].detail, "Faster grid");
  root.platform.prompt_answers[0](0);

  // Checked before the executor is pumped: this toast comes with the answer itself, not with the
  // end of the download.
  EXPECT_EQ(toast_texts(root.view()), (std::vector<std::string>{"Downloading update"}));
  // The second toast comes at the end of a download whether it worked or not, so the wait is for
  // the count and the text is checked afterwards.
  ASSERT_TRUE(testing::pump_until(*root.executor, [&] { return root.view().toasts.size() == 2; }));
  const fs::path saved = root.downloads.path() / "LumoraUpdate.AppImage";
  EXPECT_EQ(root.view().toasts[1].message, "Update saved: LumoraUpdate.AppImage");
  EXPECT_EQ(lumora::testing::read_bytes(saved), body);
  EXPECT_FALSE(fs::exists(saved.string() + ".part"));
  // Revealing opens the folder that holds the file, so the argument is the parent path and not the
  // file itself.
  EXPECT_EQ(shell.opener.next_run(), (std::vector<std::string>{saved.parent_path().string()}));
  // The file is shown, never started; the program keeps running.
  EXPECT_EQ(fs::status(saved).permissions() & fs::perms::owner_exec, fs::perms::none);
}

TEST(UpdateDownload, AFailedDownloadToastsTheErrorAndRevealsNothing) {
  auto service = fake_service::FakeService::start();
  ASSERT_TRUE(service);
  ShellRecorder shell;
  UpdateRoot root;
  // Called directly, without a prompt. The service has no route for this path, so it has no file
  // to give.
  download_update(root.view(), UpdateOffer{.version = "4.2.0",
                                           .notes = "",
                                           .url = service->base_url() + "/missing.AppImage"});
  ASSERT_TRUE(testing::pump_until(*root.executor, [&] { return root.view().toasts.size() == 2; }));
  EXPECT_EQ(root.view().toasts[1].message, "Download error Check you internet connection");
  EXPECT_TRUE(shell.opener.runs().empty());
  // Empty means that no partly written file stays behind either.
  EXPECT_TRUE(fs::is_empty(root.downloads.path()));
}

TEST(UpdateDownload, AnAddressThatIsNotHttpsIsRefusedWithoutARequest) {
  ShellRecorder shell;
  UpdateRoot root;
  ::testing::internal::CaptureStderr();
  download_update(root.view(), UpdateOffer{.version = "4.2.0",
                                           .notes = "",
                                           .url = "http://updates.lumora.test/lumora.AppImage"});
  const std::string printed = ::testing::internal::GetCapturedStderr();
  // The whole output is compared, so printing the refused address along with the message would
  // fail here.
  EXPECT_EQ(printed, "update: refused a download address that is not https\n");
  // The refusal is settled within the call, so nothing is pumped, and no "Downloading update"
  // toast comes before the error.
  EXPECT_EQ(toast_texts(root.view()),
            (std::vector<std::string>{"Download error Check you internet connection"}));
  EXPECT_TRUE(fs::is_empty(root.downloads.path()));
  EXPECT_TRUE(shell.opener.runs().empty());
}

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

// PowerShell accepts the curly quotes U+2018 to U+201B as well as the apostrophe as the end of a
// single-quoted string, and reads a doubled one as a literal quote. Doubling only the apostrophe
// would let a folder name with a curly quote end the path early. The byte 0xFF is not valid UTF-8
// and becomes U+FFFD, while the apostrophe after it is still doubled.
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
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Everything after -Command is parsed as script, so the path is data only as long as it stays
    // inside the single quotes around it.
    EXPECT_EQ(
        elevated_installer_command(fs::path(row.path)),
        (CommandLine{.program = "powershell",
                     .arguments = {"-NoProfile", "-Command",
                                   "Start-Process -FilePath '" + row.quoted + "' -Verb RunAs"}}));
  }
}

}  // namespace
}  // namespace lumora::app
