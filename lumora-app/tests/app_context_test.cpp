/*
 * Builds the application context from the environment of a throwaway home folder and checks what
 * comes out: the imported settings, the per-user paths, the token store, the user agent and the
 * service address. The save tests go further and move the context into a TestView, whose start
 * runs the first settings write as a job. They pump until a file or a counter shows that the write
 * has happened, then settle before reading results. The other tests only look at the context and
 * start no view.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <optional>
#include <string>

#include "lumora/app/shell/app_context.hpp"
#include "lumora/core/settings/settings.hpp"
#include "shell/test_view.hpp"
#include "support/temp_home.hpp"

namespace lumora::app {
namespace {

using testing::Jobs;
using testing::TempHome;
using testing::TestView;

// The context only reads; the start's first job writes the import's settings once, and a
// later start writes nothing.
TEST(BuildAppContext, TheImportIsSavedOnceByTheStartNotByTheContext) {
  struct Row {
    const char* name;
    bool legacy_files;
  };
  for (const Row row : {Row{"with the older version's files", true}, Row{"without them", false}}) {
    SCOPED_TRACE(row.name);
    TempHome home;
    if (row.legacy_files) {
      TempHome::write(home.legacy_dir() / "storage" / "downloadFolder.json",
                      R"({"folder": "/photos/old"})");
      TempHome::write(home.legacy_dir() / "window-state-main.json",
                      R"({"x": 10, "y": 20, "width": 1100, "height": 700})");
    }
    AppContext first = build_app_context(home.environment());
    // The flag is set even when there was nothing to import, so the row without older files also
    // gets its one save and leaves a settings file for the second start.
    EXPECT_TRUE(first.settings.migrated_from_electron);
    EXPECT_EQ(first.settings.download_folder,
              row.legacy_files ? std::optional(std::filesystem::path("/photos/old")) : std::nullopt);
    EXPECT_EQ(first.settings.window, row.legacy_files
                                         ? std::optional(WindowState{10, 20, 1100, 700})
                                         : std::nullopt);
    EXPECT_TRUE(first.settings_save_once);
    EXPECT_FALSE(std::filesystem::exists(home.settings_file()));
    // Copied before the context is moved into the view, because the settings are compared again
    // after that view is gone.
    const Settings imported = first.settings;
    {
      TestView t(std::move(first), {.jobs = Jobs::OnRuntime});
      t.start();
      // Waiting for the file alone is not enough: settle lets the remaining work end before the
      // view is destroyed and the file is loaded.
      ASSERT_TRUE(t.pump_until([&] { return std::filesystem::exists(home.settings_file()); }));
      ASSERT_TRUE(t.settle());
    }
    EXPECT_EQ(load_settings(home.settings_file()), imported);

    // The older version's files change, and the settings file is no longer rewritten.
    TempHome::write(home.legacy_dir() / "storage" / "downloadFolder.json",
                    R"({"folder": "/photos/newer"})");
    // Text and time are both kept, since a rewrite with the same settings would leave the text
    // equal and show only in the time.
    const std::string written = TempHome::read(home.settings_file());
    const auto written_at = std::filesystem::last_write_time(home.settings_file());
    AppContext second = build_app_context(home.environment());
    // The older folder now names /photos/newer, yet the context still carries the first import:
    // once a settings file exists it wins over the older files.
    EXPECT_EQ(second.settings, imported);
    EXPECT_FALSE(second.settings_save_once);
    {
      TestView t(std::move(second), {.jobs = Jobs::OnRuntime});
      t.start();
      ASSERT_TRUE(t.settle());
    }
    EXPECT_EQ(TempHome::read(home.settings_file()), written);
    EXPECT_EQ(std::filesystem::last_write_time(home.settings_file()), written_at);
  }
}

// The import's save says nothing when it fails; a change the user makes afterwards is reported
// as every save is.
TEST(BuildAppContext, AFailedImportSaveIsSilentAndALaterFailedSaveIsNot) {
  TempHome home;
  TestView t(build_app_context(home.environment()), {.jobs = Jobs::OnRuntime});
  // Atomic because the writer counts from a runtime job while the pump's condition reads the
  // number.
  std::atomic<int> writes = 0;
  // Replaced before start, as the import's save is the first job. It writes nothing to disk, which
  // is why no settings file exists at the end.
  t.services().settings_writer = [&writes](const Settings&, const std::filesystem::path&) {
    ++writes;
    return Result<void>(fail(Error{"disk full"}));
  };
  ::testing::internal::CaptureStderr();
  t.start();
  ASSERT_TRUE(t.pump_until([&] { return writes.load() == 1; }));
  ASSERT_TRUE(t.settle());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  ::testing::internal::CaptureStderr();
  t.send(msg::ToggleSidebar{});
  // The count runs on from the import's save, so 2 means that the toggle has caused one write of
  // its own.
  ASSERT_TRUE(t.pump_until([&] { return writes.load() == 2; }));
  ASSERT_TRUE(t.settle());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "failed to save settings: disk full\n");
  EXPECT_FALSE(std::filesystem::exists(home.settings_file()));
}

// A change made while the import's save is still writing goes in the write after it: the
// file ends with both, whatever the order the writes were asked in.
TEST(BuildAppContext, AChangeDuringTheImportSaveIsWrittenAfterIt) {
  TempHome home;
  TestView t(build_app_context(home.environment()), {.jobs = Jobs::OnRuntime});
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> writes = 0;
  t.services().settings_writer = [&writes, released](const Settings& settings,
                                                      const std::filesystem::path& path) {
    // The count goes up before the wait, so the test can see that the first write has begun while
    // it is still held. Later writes pass straight through.
    if (++writes == 1) released.wait();
    return save_settings(settings, path);
  };
  t.start();
  ASSERT_TRUE(t.pump_until([&] { return writes.load() == 1; }));
  t.send(msg::ToggleSidebar{});
  // Released only after the toggle is sent; earlier, the first write could finish before the
  // change and the overlap would not be tested.
  release.set_value();
  ASSERT_TRUE(t.pump_until([&] { return writes.load() == 2; }));
  ASSERT_TRUE(t.settle());
  EXPECT_EQ(load_settings(home.settings_file()),
            (Settings{.sidebar_hidden = true, .migrated_from_electron = true}));
}

TEST(BuildAppContext, PathsAndTheKeyringStoreComeFromThePerUserFolders) {
  TempHome home;
  const AppContext context = build_app_context(home.environment());
  const std::filesystem::path config = home.root() / "config" / "lumoraapp" / "Lumora" / "config";
  EXPECT_EQ(context.settings_path, config / "settings.json");
  EXPECT_EQ(context.ledger_path, config / "downloads.json");
  EXPECT_EQ(context.sign_out_marker, config / "token.signed-out");
  EXPECT_EQ(context.drag_out_dir,
            home.root() / "cache" / "lumoraapp" / "Lumora" / "cache" / "drag-out");
  // The cast gives null for another kind of store, and the assertion then stops the test before
  // the pointer is used.
  const auto* store = dynamic_cast<const CredentialTokenStore*>(context.token_store.get());
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->service(), "com.lumoraapp.lumora");
  EXPECT_EQ(store->user(), "integration_token");
  EXPECT_EQ(store->fallback_path(), config / "token");
  // Building the context touched neither the keyring nor the token files.
  EXPECT_FALSE(std::filesystem::exists(config / "token"));
  EXPECT_FALSE(std::filesystem::exists(home.root() / "data"));
  EXPECT_EQ(context.api_client.http.user_agent(), "Lumora/4.1.0 (linux)");
  EXPECT_EQ(context.download_client.user_agent(), "Lumora/4.1.0 (linux)");
}

TEST(BuildAppContext, WithoutAHomeEverythingStaysInMemory) {
  const AppContext context = build_app_context(testing::empty_environment());
  EXPECT_EQ(context.settings, Settings{});
  EXPECT_FALSE(context.settings_path);
  EXPECT_FALSE(context.ledger_path);
  EXPECT_FALSE(context.sign_out_marker);
  EXPECT_FALSE(context.drag_out_dir);
  ASSERT_NE(dynamic_cast<MemoryTokenStore*>(context.token_store.get()), nullptr);
  // The token lives for the run only.
  EXPECT_TRUE(context.token_store->save("secret"));
  EXPECT_EQ(context.token_store->load(), "secret");
}

TEST(ServiceBaseUrl, TheEnvironmentOverridesTheBuiltInAddress) {
  struct Row {
    const char* name;
    std::optional<std::string> variable;
    std::string expected;
  };
  const Row rows[] = {
      {"unset", std::nullopt, "https://lumoraapp.com"},
      {"empty", "", "https://lumoraapp.com"},
      {"set", "http://127.0.0.1:8123", "http://127.0.0.1:8123"},
      {"trailing slash", "http://127.0.0.1:8123/", "http://127.0.0.1:8123"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempHome home;
    // Removed first so that the "unset" row does not depend on what the temporary home starts
    // with.
    home.unset("LUMORA_SERVICE_URL");
    if (row.variable) home.set("LUMORA_SERVICE_URL", *row.variable);
    const AppContext context = build_app_context(home.environment());
    EXPECT_EQ(context.api_client.base_url, row.expected);
    // Never stored: the settings file knows nothing of it.
    EXPECT_EQ(TempHome::read(home.settings_file()).find("127.0.0.1"), std::string::npos);
  }
}

}  // namespace
}  // namespace lumora::app
