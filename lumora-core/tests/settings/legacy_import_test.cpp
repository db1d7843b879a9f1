/*
 * Checks the import of two older JSON files, one with a download folder and one with window
 * bounds, into Settings. The first table calls migrate_legacy_settings directly on a folder; the
 * start tests go through load_settings_with_import, which loads the settings, imports where needed
 * and reports through save_once whether the caller has to save. The migrated_from_electron flag
 * ties these together: once it is stored as true, later starts skip the import. Every test works
 * in temporary folders, and the paths come from a made-up environment.
 */
#include "lumora/core/settings/legacy_import.hpp"

#include <gtest/gtest.h>

#include "lumora/core/settings/app_dirs.hpp"
#include "settings/support.hpp"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using testing::environment_of;
using testing::read_bytes;
using testing::TempDir;
using testing::write_bytes;

// The flag is set even when both files are missing or unusable, so a broken older file is not
// tried again at every start.
TEST(LegacyImport, FillsOnlyWhatIsUnsetAndAlwaysSetsTheFlag) {
  // These numbers differ from those in full_window, so a window overwritten by the import would
  // show.
  const WindowState kept_window{.x = 1, .y = 2, .width = 3, .height = 4};
  const std::string full_window = R"({"x": 10, "y": 20, "width": 1200.5, "height": 800})";
  // Both sides are whole Settings values, so a change to a field that the import has no business
  // with fails the row as well.
  struct Row {
    const char* name;
    Settings before;
    std::optional<std::string> folder_file;  // none: no file
    std::optional<std::string> window_file;
    Settings after;
  };
  // The two files are judged separately, and a window is taken whole or not at all. 1e308 fits a
  // double but not a float, whose limit is about 3.4e38, and -3.5e38 lies just past that limit on
  // the negative side. 18446744073709551615 is within range but rounds to the nearest float, as
  // the expected literal does.
  const Row rows[] = {
      {"both taken", Settings{}, R"({"folder": "/old/photos", "other": 1})", full_window,
       Settings{.download_folder = fs::path("/old/photos"),
                .window = WindowState{.x = 10, .y = 20, .width = 1200.5f, .height = 800},
                .migrated_from_electron = true}},
      {"existing values are kept",
       Settings{.download_folder = fs::path("/mine"), .window = kept_window},
       R"({"folder": "/old"})", full_window,
       Settings{.download_folder = fs::path("/mine"),
                .window = kept_window,
                .migrated_from_electron = true}},
      {"no files at all", Settings{}, std::nullopt, std::nullopt,
       Settings{.migrated_from_electron = true}},
      {"height missing gives no window", Settings{}, std::nullopt,
       R"({"x": 10, "y": 20, "width": 1200})", Settings{.migrated_from_electron = true}},
      {"height as a text gives no window", Settings{}, std::nullopt,
       R"({"x": 10, "y": 20, "width": 1200, "height": "800"})",
       Settings{.migrated_from_electron = true}},
      {"negative and exponent numbers are taken as they are", Settings{}, std::nullopt,
       R"({"x": -1920, "y": -5.5, "width": 1.2e3, "height": 18446744073709551615})",
       Settings{.window =
                    WindowState{
                        .x = -1920, .y = -5.5f, .width = 1200, .height = 18446744073709551615.0f},
                .migrated_from_electron = true}},
      {"a number beyond the float range gives no window", Settings{}, std::nullopt,
       R"({"x": 1e308, "y": 20, "width": 1200, "height": 800})",
       Settings{.migrated_from_electron = true}},
      {"a negative number beyond the float range gives no window", Settings{}, std::nullopt,
       R"({"x": 10, "y": 20, "width": 1200, "height": -3.5e38})",
       Settings{.migrated_from_electron = true}},
      {"a folder given as a number is ignored", Settings{}, R"({"folder": 5})", std::nullopt,
       Settings{.migrated_from_electron = true}},
      {"an array in place of the object is ignored", Settings{}, R"(["/old"])", std::nullopt,
       Settings{.migrated_from_electron = true}},
      {"an empty folder text is an empty path", Settings{}, R"({"folder": ""})", std::nullopt,
       Settings{.download_folder = fs::path(), .migrated_from_electron = true}},
      {"a value followed by a line break is read", Settings{}, "{\"folder\": \"/old\"}\r\n",
       std::nullopt, Settings{.download_folder = fs::path("/old"), .migrated_from_electron = true}},
      {"two values give nothing", Settings{}, R"({"folder": "/old"} {})", std::nullopt,
       Settings{.migrated_from_electron = true}},
      {"trailing text gives nothing", Settings{}, R"({"folder": "/old"} x)", std::nullopt,
       Settings{.migrated_from_electron = true}},
      {"invalid UTF-8 gives nothing", Settings{}, "{\"folder\": \"/old\"} \xff", std::nullopt,
       Settings{.migrated_from_electron = true}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new folder for each row keeps a file written for one row from being read by the next.
    TempDir legacy;
    if (row.folder_file)
      write_bytes(legacy.path() / "storage" / "downloadFolder.json", *row.folder_file);
    if (row.window_file) write_bytes(legacy.path() / "window-state-main.json", *row.window_file);
    // The import edits the settings in place, so it gets a copy and the row stays as the table
    // gives it.
    Settings settings = row.before;
    migrate_legacy_settings(settings, legacy.path());
    EXPECT_EQ(settings, row.after);
  }
}

// Follows a refused window through a whole cycle of import, save and read. The folder from the
// other file must survive, and the saved text must parse again.
TEST(LegacyImport, AnOutOfRangeWindowLeavesASettingsFileThatReadsBack) {
  TempDir home;
  const Environment environment = environment_of({{"HOME", home.path().string()}});
  // Both lookups return an optional. They can be dereferenced here because HOME is set.
  const fs::path path = *settings_path(environment);
  const fs::path legacy = *legacy_data_dir(environment);
  write_bytes(legacy / "storage" / "downloadFolder.json", R"({"folder": "/old"})");
  write_bytes(legacy / "window-state-main.json",
              R"({"x": 1e308, "y": 20, "width": 1200, "height": 800})");

  const Settings imported{.download_folder = fs::path("/old"), .migrated_from_electron = true};
  // Nothing has been written at path yet, so the load starts from the defaults and what differs
  // from them comes from the import.
  const SettingsAtStart start = load_settings_with_import(path, environment);
  EXPECT_EQ(start, (SettingsAtStart{.settings = imported, .save_once = true}));
  // The save is the test's own step, as load_settings_with_import only asks for it. Reading the
  // file back makes sense only if it succeeded, hence the ASSERT.
  ASSERT_TRUE(save_settings(start.settings, path).has_value());
  auto reread = parse_settings_json(read_bytes(path));
  ASSERT_TRUE(reread.has_value()) << reread.error().message;
  EXPECT_EQ(*reread, imported);
}

TEST(LegacyImport, LeavesTheOlderFilesAlone) {
  TempDir legacy;
  const fs::path folder_file = legacy.path() / "storage" / "downloadFolder.json";
  write_bytes(folder_file, R"({"folder": "/old"})");
  Settings settings;
  migrate_legacy_settings(settings, legacy.path());
  // The bytes are compared, not just the file's existence, so a rewrite with other contents would
  // show too.
  EXPECT_EQ(read_bytes(folder_file), R"({"folder": "/old"})");
}

// Two starts with the same folders: the first imports and asks for a save, the second finds the
// flag and does neither.
TEST(LegacyImport, RunsOnceAtStartAsksForOneSaveAndWritesNothingItself) {
  TempDir home;
  const Environment environment = environment_of({{"HOME", home.path().string()}});
  const fs::path path = *settings_path(environment);
  const fs::path legacy = *legacy_data_dir(environment);
  write_bytes(legacy / "storage" / "downloadFolder.json", R"({"folder": "/old"})");

  const SettingsAtStart first = load_settings_with_import(path, environment);
  const Settings imported{.download_folder = fs::path("/old"), .migrated_from_electron = true};
  EXPECT_EQ(first, (SettingsAtStart{.settings = imported, .save_once = true}));
  EXPECT_FALSE(fs::exists(path));  // the caller's save, off the thread that starts the window

  // Once the flag is saved, neither the older files nor the settings file are touched: an
  // unknown member would not survive a save.
  const std::string flagged = R"({"migrated_from_electron": true, "extra": 1})";
  // The test writes the flagged file itself in place of the caller's save. The older folder file
  // is still there.
  write_bytes(path, flagged);
  const SettingsAtStart second = load_settings_with_import(path, environment);
  // download_folder stays unset although the older file still names /old, which shows that the
  // flag stopped the import. save_once is left at its default here, where the first start had it
  // true.
  EXPECT_EQ(second, (SettingsAtStart{.settings = Settings{.migrated_from_electron = true}}));
  EXPECT_EQ(read_bytes(path), flagged);
}

// With no older folder to look in, the flag stays false, so a later start with a home folder can
// still import.
TEST(LegacyImport, WithoutTheOlderFolderAsksToSaveTheFlagStillFalse) {
  TempDir config;
  const fs::path path = config.path() / "settings.json";
  // Both application folders exist, the profile does not: no older folder to read.
  const Environment environment = environment_of(
      {{"XDG_CONFIG_HOME", config.path().string()}, {"XDG_CACHE_HOME", config.path().string()}});
  // The settings equal the defaults, yet a save is asked for.
  EXPECT_EQ(load_settings_with_import(path, environment),
            (SettingsAtStart{.settings = Settings{}, .save_once = true}));

  // Without a settings path the import runs in memory only.
  TempDir home;
  // With only HOME set, the older files are looked for under .config/Lumora.
  write_bytes(home.path() / ".config" / "Lumora" / "window-state-main.json",
              R"({"x": 1, "y": 2, "width": 3, "height": 4})");
  // The window is imported and the flag set as usual, but no save is asked for, since there is no
  // path to save to.
  EXPECT_EQ(
      load_settings_with_import(std::nullopt, environment_of({{"HOME", home.path().string()}})),
      (SettingsAtStart{.settings = Settings{.window = WindowState{.x = 1, .y = 2, .width = 3,
                                                                  .height = 4},
                                            .migrated_from_electron = true}}));
  // The import must not create a settings folder on its own either.
  EXPECT_FALSE(fs::exists(home.path() / ".config" / "lumoraapp"));
}

}  // namespace
}  // namespace lumora
