#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "downloads/download_support.hpp"
#include "ledger/sample_ledger.hpp"
#include "lumora/core/downloads/metadata.hpp"
#include "lumora/core/settings/settings.hpp"
#include "lumora/core/token/sign_out_marker.hpp"
#include "lumora/core/token/token_store.hpp"
#include "test_support/files.hpp"

namespace lumora {
namespace {

namespace fs = std::filesystem;

// Every file the program replaces whole goes through one writer. Each, on a disk that is full
// past the first few bytes: the write fails, the file keeps what it held and nothing is left
// beside it.
TEST(WholeFile, AFullDiskKeepsTheOldFileAndLeavesNoTemporary) {
  struct Row {
    const char* name;
    const char* file;
    // Writes the file (to be written again in full) and returns whether it succeeded.
    std::function<bool(const fs::path& folder)> write;
    std::size_t lines_printed;  // by the writer itself; the others' callers print theirs
  };
  const Row rows[] = {
      {"the ledger", "downloads.json",
       [](const fs::path& folder) {
         return save_ledger(testing::sample_ledger(), folder / "downloads.json").has_value();
       },
       0},
      {"the settings", "settings.json",
       [](const fs::path& folder) {
         Settings settings;
         settings.recent_searches = {"sea", "forest"};
         return save_settings(settings, folder / "settings.json").has_value();
       },
       0},
      {"the sealed token file", "token",
       [](const fs::path& folder) {
         CredentialTokenStore store("service", "user", nullptr);  // no keyring: the file
         store.set_fallback_path(folder / "token");
         store.set_key_path(folder / "token.key");
         return store.save("a-token-longer-than-the-disk-has-room-for").has_value();
       },
       0},
      {"a photo's metadata file", "3120.jpg.json",
       [](const fs::path& folder) {
         Entry entry = testing::sample_ledger().entries.front();
         entry.path = folder / "3120.jpg";
         EXPECT_TRUE(testing::run(write_download_metadata(entry, "https://lumoraapp.com")));
         return false;  // its failure is the line it prints
       },
       1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    testing::TempDir dir;
    const fs::path folder = dir.path();
    ASSERT_TRUE(row.write(folder) || row.lines_printed > 0) << "a first write, with room";
    const fs::path target = folder / row.file;
    const std::string old = testing::read_bytes(target);
    ASSERT_FALSE(old.empty());
    const std::set<std::string> before = testing::names_in(folder);

    bool written = true;
    testing::PipedStderr stderr_lines;
    {
      const testing::FileSizeLimit full(16);
      ASSERT_TRUE(full.applied());
      written = row.write(folder);
    }
    const std::string printed = stderr_lines.take();
    EXPECT_FALSE(written);
    EXPECT_EQ(testing::read_bytes(target), old);
    EXPECT_EQ(testing::names_in(folder), before) << "no temporary file left";
    EXPECT_EQ(static_cast<std::size_t>(std::count(printed.begin(), printed.end(), '\n')),
              row.lines_printed)
        << printed;
  }
}

// Once the new file has its name, the save has succeeded: a folder that cannot be flushed
// after the rename is one line, and the callers count the file as written. The folder here
// lets the writer in and rename, but not read the folder to flush it.
TEST(WholeFile, AFolderThatCannotBeFlushedAfterTheRenameStillCountsAsSaved) {
  struct Row {
    const char* name;
    const char* file;
    // Writes the file holding `version`; true when the caller counts it as written.
    std::function<bool(const fs::path& folder, int version)> write;
    // The version the file holds now.
    std::function<int(const fs::path& folder)> read;
    std::ptrdiff_t files_written = 1;  // each says its folder was not flushed
  };
  const auto token_store = [](const fs::path& folder) {
    CredentialTokenStore store("service", "user", nullptr);  // no keyring: the file
    store.set_fallback_path(folder / "token");
    store.set_key_path(folder / "token.key");
    return store;
  };
  const Row rows[] = {
      {"the ledger", "downloads.json",
       [](const fs::path& folder, int version) {
         Ledger ledger = testing::sample_ledger();
         ledger.entries.resize(static_cast<std::size_t>(version));
         return save_ledger(ledger, folder / "downloads.json").has_value();
       },
       [](const fs::path& folder) {
         return static_cast<int>(load_ledger(folder / "downloads.json").entries.size());
       }},
      {"the settings", "settings.json",
       [](const fs::path& folder, int version) {
         Settings settings;
         for (int search = 0; search < version; ++search) {
           settings.recent_searches.push_back("sea " + std::to_string(search));
         }
         return save_settings(settings, folder / "settings.json").has_value();
       },
       [](const fs::path& folder) {
         return static_cast<int>(load_settings(folder / "settings.json").recent_searches.size());
       }},
      {"the sealed token file and a new key", "token",
       [&](const fs::path& folder, int version) {
         if (version == 2) std::filesystem::remove(folder / "token.key");
         return token_store(folder).save("token-" + std::to_string(version)).has_value();
       },
       [&](const fs::path& folder) {
         const std::optional<std::string> token = token_store(folder).load();
         return token ? std::stoi(token->substr(6)) : 0;
       },
       2},
      {"the sign-out marker", "token.signed-out",
       [](const fs::path& folder, int version) {
         const fs::path marker = folder / sign_out_marker_name;
         if (version == 1) return true;
         return mark_sign_out_pending(marker).has_value();
       },
       [](const fs::path& folder) {
         return sign_out_pending(folder / sign_out_marker_name) ? 2 : 1;
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    testing::TempDir dir;
    const fs::path folder = dir.path() / "folder";
    fs::create_directories(folder);
    ASSERT_TRUE(row.write(folder, 1));
    ASSERT_EQ(row.read(folder), 1);
    const std::set<std::string> before = testing::names_in(folder);
    bool written = false;
    std::string printed;
    fs::permissions(folder, fs::perms::owner_write | fs::perms::owner_exec);
    {
      const testing::HeldToModes held;
      ASSERT_TRUE(held.applied());
      ::testing::internal::CaptureStderr();
      written = row.write(folder, 2);
      printed = ::testing::internal::GetCapturedStderr();
    }
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_TRUE(written);
    EXPECT_EQ(row.read(folder), 2);
    std::set<std::string> expected = before;
    expected.insert(row.file);
    EXPECT_EQ(testing::names_in(folder), expected) << "no temporary file left";
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), row.files_written) << printed;
    EXPECT_NE(printed.find("could not flush the folder"), std::string::npos) << printed;
  }
}

}  // namespace
}  // namespace lumora
