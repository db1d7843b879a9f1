/*
 * Tests the JSON file written beside a downloaded photo: its bytes, its name, and the temporary
 * name it goes through first. Two builders each make an Entry, and a constant next to each holds
 * the exact text the write must give. Typically a test puts a photo in its own temporary folder,
 * lets write_download_metadata finish, then compares the file's content and the full list of names
 * in the folder, so that a leftover shows up as an extra name. The last test covers the clean-up,
 * by age, of temporaries that a killed write left.
 */
#include "lumora/core/downloads/metadata.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "downloads/download_support.hpp"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using testing::names_in;
using testing::read_file;
using testing::run;
using testing::TempFolder;
using testing::write_file;

// Base of the licence address: licence 7 becomes this plus /licenses/7 in the expected text.
constexpr std::string_view site = "https://lumoraapp.com";

// Licence 7, an author with a name only, a source without an address, no tags.
Entry credited_entry(const fs::path& folder) {
  Author author;
  author.name = "Ann Lee";
  Item item;
  item.id = 3120;
  item.extension = "jpg";
  item.license_id = 7;
  item.preview_url = "https://cdn.example.org/p/3120.jpg";
  item.full_url = "https://cdn.example.org/f/3120.jpg";
  item.source_id = 9;
  // Only blanks are left between these commas, so the tags must come out as an empty list, not as
  // empty strings.
  item.description = " , ,";
  item.link = "https://site.example/p/3120";
  item.primary_color = "blue";
  item.author = author;
  return Entry{.item = item,
               .source = Source{.id = 9, .title = "Site \"One\"", .url = std::nullopt},
               .path = folder / "3120.jpg",
               .downloaded_at = "2024-02-29T12:34:56Z"};
}

// Compared as raw bytes, so the key order, the two-space indent and the absence of a final line
// break count too. The image address is full_url; the preview address must not turn up.
constexpr std::string_view credited_file = R"({
  "credit": "Photo by Ann Lee on Site \"One\" (Custom License) — https://site.example/p/3120",
  "author": {
    "id": null,
    "name": "Ann Lee",
    "photo_url": null,
    "page_url": null
  },
  "source": {
    "id": 9,
    "title": "Site \"One\"",
    "url": null
  },
  "license": "CUSTOM LICENSE",
  "license_url": "https://lumoraapp.com/licenses/7",
  "page_url": "https://site.example/p/3120",
  "image_url": "https://cdn.example.org/f/3120.jpg",
  "tags": [],
  "primary_color": "blue",
  "lumora_item_id": 3120,
  "downloaded_at": "2024-02-29T12:34:56Z"
})";

// Licence 0, no author, no source, a relative link, tags with a control character.
Entry bare_entry(const fs::path& folder) {
  Item item;
  item.id = 5;
  item.extension = "png";
  item.preview_url = "p";
  item.full_url = "https://cdn.example.org/f/5.png";
  // Splits at comma, space and tab into Sky, sea, sky and the last word; sky is dropped because it
  // differs from Sky only in case. The literal is in two parts because the hex escape would
  // otherwise take the following ee as more digits.
  item.description =
      "Sky, sea sky\ttr\x01"
      "ee";
  // Not a full address, so the page address and the one in the credit fall back to full_url, whose
  // host also stands in for the missing source.
  item.link = "/photos/5";
  return Entry{.item = item,
               .source = std::nullopt,
               .path = folder / "5.png",
               .downloaded_at = "1970-01-01T00:00:00Z"};
}

constexpr std::string_view bare_file = R"({
  "credit": "Photo from cdn.example.org — https://cdn.example.org/f/5.png",
  "author": null,
  "source": null,
  "license": null,
  "license_url": null,
  "page_url": "https://cdn.example.org/f/5.png",
  "image_url": "https://cdn.example.org/f/5.png",
  "tags": [
    "Sky",
    "sea",
    "tr\u0001ee"
  ],
  "primary_color": null,
  "lumora_item_id": 5,
  "downloaded_at": "1970-01-01T00:00:00Z"
})";

TEST(DownloadMetadata, WritesTheFileBesideThePhotoByteForByte) {
  struct Row {
    const char* name;
    Entry (*entry)(const fs::path&);
    std::string_view file;
    const char* sidecar;
  };
  const Row rows[] = {{"credited", credited_entry, credited_file, "3120.jpg.json"},
                      {"bare", bare_entry, bare_file, "5.png.json"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempFolder temp;
    const Entry entry = row.entry(temp.path());
    write_file(entry.path, "photo");
    // 4096 bytes is more than either expected text, so a write over the old content without
    // cutting it would leave a tail of # signs.
    write_file(temp.path() / row.sidecar, std::string(4096, '#'));  // an older, longer file
    EXPECT_EQ(metadata_sidecar_path(entry.path), temp.path() / row.sidecar);
    // True says only that the task ran to its end; the failed write further down gives true as
    // well. Success shows in the content check below.
    ASSERT_TRUE(run(write_download_metadata(entry, std::string(site))));
    EXPECT_EQ(read_file(temp.path() / row.sidecar), std::string(row.file));
    // Only the photo and its file: no temporary file is left behind.
    EXPECT_EQ(names_in(temp.path()),
              (std::set<std::string>{entry.path.filename().string(), row.sidecar}));
  }
}

// A write killed half-way leaves its temporary file; the next write of that photo must take
// the same name and leave nothing behind, whatever sits there.
TEST(DownloadMetadata, ReplacesWhatAKilledWriteLeftAtItsTemporaryName) {
  // Lies outside the photo's folder: a write that followed the planted link would change victim,
  // which is checked once after all rows.
  TempFolder outside;
  write_file(outside.path() / "victim", "untouched");
  struct Row {
    const char* name;
    void (*plant)(const fs::path& temporary, const fs::path& outside);
  };
  const Row rows[] = {
      {"half a file",
       [](const fs::path& t, const fs::path&) { write_file(t, "{\"credit\": \"Pho"); }},
      {"a link to another file",
       [](const fs::path& t, const fs::path& o) { fs::create_symlink(o / "victim", t); }},
      {"a FIFO", [](const fs::path& t, const fs::path&) { ASSERT_EQ(::mkfifo(t.c_str(), 0600), 0); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempFolder temp;
    const Entry entry = credited_entry(temp.path());
    write_file(entry.path, "photo");
    const fs::path sidecar = metadata_sidecar_path(entry.path);
    const fs::path temporary = metadata_temporary_path(sidecar);
    EXPECT_EQ(temporary.parent_path(), temp.path());
    // 14 fixed characters plus 16 hash digits, so 30 in all.
    EXPECT_EQ(temporary.filename().string().size(), std::string(".metadata-.tmp").size() + 16);
    // Opening a FIFO for writing blocks until a reader comes, so a write that opened what it found
    // here, instead of replacing it, would not end.
    row.plant(temporary, outside.path());
    ASSERT_TRUE(run(write_download_metadata(entry, std::string(site))));
    EXPECT_EQ(read_file(sidecar), std::string(credited_file));
    EXPECT_EQ(names_in(temp.path()), (std::set<std::string>{"3120.jpg", "3120.jpg.json"}));
  }
  EXPECT_EQ(read_file(outside.path() / "victim"), "untouched");
}

TEST(DownloadMetadata, WritesOfOnePhotoTakeTurnsOnItsTemporaryName) {
  TempFolder temp;
  const Entry entry = credited_entry(temp.path());
  write_file(entry.path, "photo");
  std::vector<net::JoinHandle<void>> writes;
  // All eight share one temporary name, so without turns one write could move or remove the file
  // another is still filling. They write the same text, so the result does not depend on which
  // comes last.
  for (int i = 0; i < 8; ++i) {
    writes.push_back(net::network_runtime().spawn(write_download_metadata(entry, std::string(site))));
  }
  for (auto& write : writes) {
    auto outcome = write.wait_for(std::chrono::seconds(30));
    ASSERT_TRUE(outcome && outcome->has_value());
  }
  EXPECT_EQ(read_file(metadata_sidecar_path(entry.path)), std::string(credited_file));
  EXPECT_EQ(names_in(temp.path()), (std::set<std::string>{"3120.jpg", "3120.jpg.json"}));
}

TEST(DownloadMetadata, AFailedWriteNamesThePhotoOnStandardError) {
  TempFolder temp;
  // The folder gone is never created, and the write must not create it either.
  const Entry entry = credited_entry(temp.path() / "gone");
  ::testing::internal::CaptureStderr();
  const bool ran = run(write_download_metadata(entry, std::string(site)));
  // Ends the capture before the first assertion that can leave the test, so standard error is not
  // left redirected.
  const std::string printed = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(ran);
  EXPECT_EQ(printed, "failed to write " + entry.path.string() + ": No such file or directory\n");
  EXPECT_FALSE(fs::exists(temp.path() / "gone"));
}

// What a killed write leaves at its temporary name is removed by a later run, once it is older
// than the run; photos, metadata files and names only like it stay (links and folders: see the
// shell's quit tests).
TEST(DownloadMetadata, ALaterRunRemovesWhatAKilledWriteLeftAtItsTemporaryName) {
  TempFolder temp;
  const fs::path folder = temp.path() / "downloads";
  fs::create_directory(folder);
  const Entry entry = credited_entry(folder);
  write_file(entry.path, "photo");
  const fs::path temporary = metadata_temporary_path(metadata_sidecar_path(entry.path));
  write_file(temporary, "{\"credit\": \"Pho");
  // The temporary itself is not listed, so the final comparison also proves that it was removed.
  const std::vector<std::string> kept = {
      "3120.jpg",
      "5.png.json",
      ".metadata-0123456789ABCDEF.tmp",   // not a hash we write
      ".metadata-0123456789abcde.tmp",    // one digit short
      ".metadata-0123456789abcdef.tmp~",  // an editor's copy
      ".metadata-0123456789abcdef.part",
      "metadata-0123456789abcdef.tmp",
  };
  for (const std::string& name : kept) {
    if (!fs::exists(folder / name)) write_file(folder / name, "x");
  }

  const auto now = std::chrono::system_clock::now();
  // The second argument is the start of the run. A start one hour ago makes the temporary newer
  // than the run, so it stays; a start one second ahead makes it older, so it goes.
  remove_stale_metadata_temporaries(folder, now - std::chrono::hours(1));
  EXPECT_TRUE(fs::exists(temporary)) << "a write of this run may still be at it";
  remove_stale_metadata_temporaries(folder, now + std::chrono::seconds(1));

  EXPECT_EQ(names_in(folder), std::set<std::string>(kept.begin(), kept.end()));
}

}  // namespace
}  // namespace lumora
