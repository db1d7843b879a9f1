/*
 * Runs load_ledger and save_ledger against real files in a temporary folder, then checks the
 * timestamps put on new entries. Loading returns a plain Ledger even on trouble: an unreadable
 * file is moved to a ".bad" name and one line goes to stderr. Saving goes through a ".tmp" file
 * beside the target, so a failure leaves the old content in place. The stderr captures come in
 * pairs around the call under test, because the printed text is part of what is checked.
 */
#include "lumora/core/ledger/ledger.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ledger/sample_ledger.hpp"
#include "lumora/core/ledger/ledger_json.hpp"
#include "test_support/files.hpp"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using lumora::testing::read_bytes;
using lumora::testing::write_bytes;
using ::testing::HasSubstr;

// Counts line feeds, so a message counts as one line only if it ends in a line feed.
std::size_t line_count(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Each test gets a fresh fixture with its own folder, so files left by one test cannot change
// another. The config folder exists before the test body runs, but the ledger file does not.
class LedgerFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    folder_ = dir_.path();
    ledger_path_ = folder_ / "config" / "downloads.json";
    fs::create_directories(ledger_path_.parent_path());
  }

  fs::path bad_path() const { return folder_ / "config" / "downloads.json.bad"; }
  fs::path temporary_path() const { return folder_ / "config" / "downloads.json.tmp"; }

  lumora::testing::TempDir dir_;
  fs::path folder_;
  fs::path ledger_path_;
};

// A missing file and a file without entries are normal states: no message, no ".bad" file, and
// loading neither creates nor removes the ledger.
TEST_F(LedgerFile, LoadsMissingAndEmptyLedgersQuietly) {
  struct Row {
    const char* name;
    std::optional<std::string> content;  // none: no file
  };
  const Row rows[] = {
      {"no file", std::nullopt},
      {"only braces", "{}"},
      {"empty entries and an unknown member", R"({"entries": [], "v": 2})"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove(ledger_path_);
    if (row.content) write_bytes(ledger_path_, *row.content);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(load_ledger(ledger_path_), Ledger{});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(fs::exists(bad_path()));
    EXPECT_EQ(fs::exists(ledger_path_), row.content.has_value());
  }
}

// A file of zero bytes belongs here and not with the quiet cases, since empty text is not a JSON
// document. Only an absent file counts as a fresh start.
TEST_F(LedgerFile, KeepsAnUnreadableFileAsBadAndLoadsEmpty) {
  struct Row {
    const char* name;
    std::string content;
  };
  const std::string good_entry = R"({"item": {"id": 1, "extension": "jpg", "preview_url": "p", )"
                                 R"("full_url": "f"}, "path": "/p", "downloaded_at": "t"})";
  const Row rows[] = {
      {"a repeated key", R"({"entries": [], "entries": []})"},
      {"trailing text", R"({"entries": []}})"},
      {"one bad entry among three",
       R"({"entries": [)" + good_entry +
           R"(, {"item": {"id": 2, "extension": "jpg", "preview_url": "p"}, "path": "/p", )"
           R"("downloaded_at": "t"}, )" +
           good_entry + "]}"},
      {"not UTF-8", "{\"entries\": [], \"x\": \"\xff\"}"},
      {"empty file", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Without this, the file kept by the previous row would still hold the plain ".bad" name and
    // the next one would get a numbered name instead.
    fs::remove(bad_path());
    write_bytes(ledger_path_, row.content);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(load_ledger(ledger_path_), Ledger{});
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(line_count(printed), 1u) << printed;
    EXPECT_THAT(printed, HasSubstr("downloads.json.bad"));
    EXPECT_FALSE(fs::exists(ledger_path_));
    // The kept file must equal the original byte for byte, including the row that is not UTF-8, so
    // that a user can still repair it by hand.
    EXPECT_EQ(read_bytes(bad_path()), row.content);
  }
}

TEST_F(LedgerFile, SavesTheFileByteForByteAndLoadsItBack) {
  const Ledger ledger = testing::sample_ledger();
  const auto saved = save_ledger(ledger, ledger_path_);
  ASSERT_TRUE(saved.has_value()) << saved.error().message;
  EXPECT_EQ(read_bytes(ledger_path_), testing::sample_ledger_file);
  // A successful save has renamed the temporary file onto the target, so nothing is left under its
  // name.
  EXPECT_FALSE(fs::exists(temporary_path()));
  EXPECT_EQ(load_ledger(ledger_path_), ledger);
}

TEST_F(LedgerFile, CreatesMissingFoldersAndWritesAnEmptyLedger) {
  // Neither "a" nor "b" exists yet, so the save has to create both levels itself.
  const fs::path nested = folder_ / "a" / "b" / "downloads.json";
  ASSERT_TRUE(save_ledger(Ledger{}, nested).has_value());
  EXPECT_EQ(read_bytes(nested), "{\n  \"entries\": []\n}");
  EXPECT_FALSE(fs::exists(folder_ / "a" / "b" / "downloads.json.tmp"));
}

// Follows the usual session after a damaged file: load gives an empty ledger, one entry is added,
// and the save writes a new file without touching the one set aside.
TEST_F(LedgerFile, SaveAfterAnUnreadableLoadKeepsTheBadFile) {
  write_bytes(ledger_path_, "{broken");
  ::testing::internal::CaptureStderr();
  Ledger ledger = load_ledger(ledger_path_);
  (void)::testing::internal::GetCapturedStderr();
  ledger.entries.push_back(testing::sample_ledger().entries.back());

  ASSERT_TRUE(save_ledger(ledger, ledger_path_).has_value());
  EXPECT_EQ(read_bytes(bad_path()), "{broken");
  EXPECT_EQ(load_ledger(ledger_path_), ledger);
}

// Each round damages the ledger, loads it and saves a good one over the free name. The first file
// set aside keeps ".bad", and later ones count up from ".bad.2", so an earlier copy is never
// overwritten.
TEST_F(LedgerFile, ASecondUnreadableFileIsKeptBesideTheFirst) {
  const fs::path config = ledger_path_.parent_path();
  const char* const contents[] = {"{first", "{second", "{third"};
  for (const char* content : contents) {
    write_bytes(ledger_path_, content);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(load_ledger(ledger_path_), Ledger{});
    (void)::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(save_ledger(Ledger{}, ledger_path_).has_value());
  }
  EXPECT_EQ(read_bytes(config / "downloads.json.bad"), "{first");
  EXPECT_EQ(read_bytes(config / "downloads.json.bad.2"), "{second");
  EXPECT_EQ(read_bytes(config / "downloads.json.bad.3"), "{third");
}

// write_ledger_json refuses a ledger with such a path, but save_ledger drops the one entry, names
// its id on stderr and succeeds. One odd file name therefore does not stop the other downloads
// from being recorded.
TEST_F(LedgerFile, LeavesOutAnEntryWhosePathIsNotUtf8) {
  Ledger ledger = testing::sample_ledger();
  Entry stray = ledger.entries.front();
  stray.item.id = 77;
  stray.path = std::string("/home/ann/\xff.jpg");
  // Placed between the two sample entries, so the result also shows that the entry after it is
  // still written and the order holds.
  ledger.entries.insert(ledger.entries.begin() + 1, stray);

  ::testing::internal::CaptureStderr();
  const auto saved = save_ledger(ledger, ledger_path_);
  const std::string printed = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(saved.has_value()) << saved.error().message;
  EXPECT_EQ(line_count(printed), 1u) << printed;
  EXPECT_THAT(printed, HasSubstr("77"));
  EXPECT_EQ(ledger.entries.size(), 3u);  // the caller's copy keeps it
  EXPECT_EQ(read_bytes(ledger_path_), testing::sample_ledger_file);
}

TEST_F(LedgerFile, FailedWriteLeavesTheOldFile) {
  write_bytes(ledger_path_, "old");
  // A folder under the temporary name cannot be opened as a file for writing. The child inside
  // also keeps it from being cleared by a plain remove.
  fs::create_directories(temporary_path() / "in-the-way");
  const auto saved = save_ledger(testing::sample_ledger(), ledger_path_);
  ASSERT_FALSE(saved.has_value());
  EXPECT_THAT(saved.error().message, HasSubstr("downloads.json.tmp"));
  EXPECT_EQ(read_bytes(ledger_path_), "old");
}

TEST_F(LedgerFile, FailedRenameLeavesTheTargetAndNoTemporaryFile) {
  // A non-empty folder in place of the ledger cannot be replaced by a file.
  fs::create_directories(ledger_path_);
  write_bytes(ledger_path_ / "old", "old");
  const auto saved = save_ledger(testing::sample_ledger(), ledger_path_);
  ASSERT_FALSE(saved.has_value());
  EXPECT_THAT(saved.error().message, HasSubstr("could not replace"));
  EXPECT_EQ(read_bytes(ledger_path_ / "old"), "old");
  // Here the temporary file was written before the rename failed, so the save has to delete it on
  // its way out.
  EXPECT_FALSE(fs::exists(temporary_path()));
}

// The rows cover the last second of a day, leap days in 2000 and 2024, and the step from four to
// five digits in the year. For example, 1709210096 is 19782 whole days plus 45296 seconds, and
// 45296 is 12:34:56. The largest 64-bit value shows that the year is neither cut nor overflowed.
TEST(FormatUtcTimestamp, WritesTheCivilDateAndTime) {
  struct Row {
    std::uint64_t seconds;
    const char* expected;
  };
  const Row rows[] = {
      {0, "1970-01-01T00:00:00Z"},
      {86399, "1970-01-01T23:59:59Z"},
      {951782400, "2000-02-29T00:00:00Z"},
      {1709210096, "2024-02-29T12:34:56Z"},
      {253402300799, "9999-12-31T23:59:59Z"},
      {253402300800, "10000-01-01T00:00:00Z"},
      {18446744073709551615u, "584554051223-11-09T07:00:15Z"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.seconds);
    EXPECT_EQ(format_utc_timestamp(row.seconds), row.expected);
  }
}

// 86399999 ms must give 86399 s, so the fraction is cut and not rounded up to the next day. Times
// before 1970 become 0; a negative count turned straight into an unsigned one would give a year
// far in the future.
TEST(NewLedgerEntry, StampsWholeSecondsAndNothingBefore1970) {
  using std::chrono::milliseconds;
  using std::chrono::seconds;
  using Clock = std::chrono::system_clock;
  struct Row {
    const char* name;
    Clock::time_point now;
    const char* expected;
  };
  const Row rows[] = {
      {"fraction dropped", Clock::time_point(milliseconds(86399999)), "1970-01-01T23:59:59Z"},
      {"before 1970", Clock::time_point(seconds(-86400 * 365)), "1970-01-01T00:00:00Z"},
      {"just before 1970", Clock::time_point(milliseconds(-1)), "1970-01-01T00:00:00Z"},
  };
  const Entry sample = testing::sample_ledger().entries.front();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Entry entry = new_ledger_entry(sample.item, sample.source, sample.path, row.now);
    // Comparing whole entries also proves that the item, source and path pass through unchanged.
    EXPECT_EQ(entry, (Entry{.item = sample.item,
                            .source = sample.source,
                            .path = sample.path,
                            .downloaded_at = row.expected}));
  }
}

}  // namespace
}  // namespace lumora
