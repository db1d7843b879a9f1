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

}  // namespace
}  // namespace lumora
