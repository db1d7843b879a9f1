/*
 * Checks how Settings become JSON text and back, and how that text is stored in a file. Two fixed
 * documents pin the written form byte for byte, while tables of bad and unusual texts mark what
 * the parser refuses and accepts. The parser reports an error for a faulty text, and load_settings
 * turns such an error, or a file it cannot read, into the defaults. save_settings reports failure
 * to its caller and must leave no temporary file behind.
 */
#include "lumora/core/settings/settings.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "settings/support.hpp"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::TempDir;
using testing::write_bytes;

// Every member is written even when it holds its default: an unset optional as null and an empty
// list as []. The indent is two spaces and there is no line break after the last brace, so an
// added newline would fail the comparison.
constexpr std::string_view default_document =
    "{\n"
    "  \"download_folder\": null,\n"
    "  \"theme\": \"dark\",\n"
    "  \"sidebar_hidden\": false,\n"
    "  \"window\": null,\n"
    "  \"migrated_from_electron\": false,\n"
    "  \"recent_searches\": [],\n"
    "  \"saved_searches\": []\n"
    "}";

// Every top-level member differs from its default, so a member lost in writing or reading shows
// up. The values also cover quotes in a path, a negative and a fractional coordinate, a tab, the
// largest 64-bit id and a non-ASCII title. The second saved search sets only its query, so its
// other members show their defaults.
Settings full_settings() {
  return Settings{
      .download_folder = fs::path("/home/u/Pictures/Lumora \"x\""),
      .theme = Theme::White,
      .sidebar_hidden = true,
      .window = WindowState{.x = -1920, .y = 20.5f, .width = 960, .height = 650},
      .migrated_from_electron = true,
      .recent_searches = {"cats", "tab\there"},
      .saved_searches = {SavedSearch{.query = "sea",
                                     .color = "blue",
                                     .aspect = Aspect::Landscape,
                                     .source_id = std::numeric_limits<std::uint64_t>::max(),
                                     .source_title = "Sky \xc3\xa9"},
                         SavedSearch{.query = "forest"}},
  };
}

// The exact text for full_settings, so the two have to change together. Quotes and the tab are
// escaped, while the two bytes of the accented letter are written as they are. Window values carry
// a fraction even when whole, but source_id is a plain integer, which keeps all 64 bits exact.
constexpr std::string_view full_document =
    "{\n"
    "  \"download_folder\": \"/home/u/Pictures/Lumora \\\"x\\\"\",\n"
    "  \"theme\": \"white\",\n"
    "  \"sidebar_hidden\": true,\n"
    "  \"window\": {\n"
    "    \"x\": -1920.0,\n"
    "    \"y\": 20.5,\n"
    "    \"width\": 960.0,\n"
    "    \"height\": 650.0\n"
    "  },\n"
    "  \"migrated_from_electron\": true,\n"
    "  \"recent_searches\": [\n"
    "    \"cats\",\n"
    "    \"tab\\there\"\n"
    "  ],\n"
    "  \"saved_searches\": [\n"
    "    {\n"
    "      \"query\": \"sea\",\n"
    "      \"color\": \"blue\",\n"
    "      \"aspect\": \"Landscape\",\n"
    "      \"source_id\": 18446744073709551615,\n"
    "      \"source_title\": \"Sky \xc3\xa9\"\n"
    "    },\n"
    "    {\n"
    "      \"query\": \"forest\",\n"
    "      \"color\": null,\n"
    "      \"aspect\": \"All\",\n"
    "      \"source_id\": null,\n"
    "      \"source_title\": null\n"
    "    }\n"
    "  ]\n"
    "}";

// Comparing bytes also fixes the member order and the spacing, which a round trip alone would not
// notice.
TEST(SettingsJson, WritesTheDefaultsAndAFullDocumentByteForByte) {
  // A failed write becomes an empty text here, so it fails the comparison rather than
  // dereferencing a missing value.
  EXPECT_EQ(write_settings_json(Settings{}).value_or(""), default_document);
  EXPECT_EQ(write_settings_json(full_settings()).value_or(""), full_document);
}

TEST(SettingsJson, ReadsBackWhatItWrites) {
  const Settings rows[] = {Settings{}, full_settings()};
  for (const Settings& settings : rows) {
    auto text = write_settings_json(settings);
    // ASSERT ends the test at once, because the next line dereferences the result.
    ASSERT_TRUE(text.has_value());
    auto parsed = parse_settings_json(*text);
    ASSERT_TRUE(parsed.has_value()) << parsed.error().message;
    EXPECT_EQ(*parsed, settings);
  }
}

// JSON has no notation for infinity or NaN, so one such value among the four drops the whole
// window. The write still succeeds and the other settings are kept.
TEST(SettingsJson, AWindowWithANonFiniteValueIsWrittenAsAbsent) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  // Each row spoils one field and leaves the other three finite, so a check that forgot a field
  // would let its row through.
  const WindowState windows[] = {
      {.x = inf, .y = 0, .width = 800, .height = 600},
      {.x = 0, .y = -inf, .width = 800, .height = 600},
      {.x = 0, .y = 0, .width = nan, .height = 600},
      {.x = 0, .y = 0, .width = 800, .height = inf},
  };
  for (const WindowState& window : windows) {
    // Starting from the full settings shows that nothing except the window is lost.
    Settings settings = full_settings();
    settings.window = window;
    auto text = write_settings_json(settings);
    ASSERT_TRUE(text.has_value());
    auto parsed = parse_settings_json(*text);
    ASSERT_TRUE(parsed.has_value()) << parsed.error().message << "\n" << *text;
    // The expected result is the same settings with no window. Keeping the window would not work
    // for the NaN row, since NaN never equals itself.
    settings.window.reset();
    EXPECT_EQ(*parsed, settings);
  }
}

// Unlike a window that cannot be written, which is left out, a path that cannot be written fails
// the whole document. Dropping it silently would lose the user's choice of folder.
TEST(SettingsJson, RefusesAPathThatIsNotUtf8) {
  Settings settings;
  // The byte 0xff occurs nowhere in valid UTF-8, though a POSIX file name may contain it.
  settings.download_folder = fs::path("/home/u/\xff");
  auto text = write_settings_json(settings);
  ASSERT_FALSE(text.has_value());
  EXPECT_EQ(text.error().message, "path contains invalid UTF-8 characters");
}

// Each text goes through both entry points: parse_settings_json has to report an error, and
// load_settings has to give the plain defaults for the same bytes.
TEST(SettingsJson, RejectsTheWholeFileOnAnyFault) {
  // Every row but the fault is valid and differs from the defaults, so a partial read shows.
  struct Row {
    const char* name;
    std::string text;
  };
  // Members without the braces, so that a row can add its fault after them. The two rows with a
  // faulty recent_searches write out their own object, because a second recent_searches key would
  // already be a fault of its own.
  const std::string base = R"("sidebar_hidden": true, "recent_searches": ["a"])";
  // Some rows sit just past a limit. 18446744073709551616 is one more than the largest 64-bit id,
  // the saved search array has six values for five members, and the settings array has eight for
  // seven. A source id of 1.0 is refused although its value is whole.
  const Row rows[] = {
      {"theme in capitals", "{" + base + R"(, "theme": "Dark"})"},
      {"theme null", "{" + base + R"(, "theme": null})"},
      {"theme a number", "{" + base + R"(, "theme": 1})"},
      {"theme object with a value", "{" + base + R"(, "theme": {"dark": 1}})"},
      {"theme object with two names", "{" + base + R"(, "theme": {"dark": null, "white": null}})"},
      {"window without height", "{" + base + R"(, "window": {"x": 1, "y": 2, "width": 3}})"},
      {"window value null",
       "{" + base + R"(, "window": {"x": null, "y": 2, "width": 3, "height": 4}})"},
      {"window value a text",
       "{" + base + R"(, "window": {"x": "1", "y": 2, "width": 3, "height": 4}})"},
      {"window array too short", "{" + base + R"(, "window": [1, 2, 3]})"},
      {"window array too long", "{" + base + R"(, "window": [1, 2, 3, 4, 5]})"},
      {"repeated key", "{" + base + R"(, "recent_searches": []})"},
      {"repeated key in a window",
       "{" + base + R"(, "window": {"x": 1, "x": 1, "y": 2, "width": 3, "height": 4}})"},
      {"trailing object", "{" + base + "} {}"},
      {"trailing comma", "{" + base + "},"},
      {"comma before the brace", "{" + base + ",}"},
      {"comment", "{" + base + "} // note"},
      {"byte-order mark", "\xef\xbb\xbf{" + base + "}"},
      {"invalid UTF-8 in a text", "{" + base + R"(, "download_folder": "\xff"})"},
      {"empty file", ""},
      {"blank file", " \n\t "},
      {"flag as a number", "{" + base + R"(, "migrated_from_electron": 1})"},
      {"flag as a text", "{" + base + R"(, "migrated_from_electron": "true"})"},
      {"flag null", "{" + base + R"(, "migrated_from_electron": null})"},
      {"recent searches null", R"({"sidebar_hidden": true, "recent_searches": null})"},
      {"recent search not a text", R"({"sidebar_hidden": true, "recent_searches": ["a", 1]})"},
      {"saved searches null", "{" + base + R"(, "saved_searches": null})"},
      {"saved search without query", "{" + base + R"(, "saved_searches": [{"color": "red"}]})"},
      {"saved search aspect null",
       "{" + base + R"(, "saved_searches": [{"query": "q", "aspect": null}]})"},
      {"saved search aspect in lower case",
       "{" + base + R"(, "saved_searches": [{"query": "q", "aspect": "square"}]})"},
      {"source id negative",
       "{" + base + R"(, "saved_searches": [{"query": "q", "source_id": -1}]})"},
      {"source id with a fraction",
       "{" + base + R"(, "saved_searches": [{"query": "q", "source_id": 1.0}]})"},
      {"source id as a text",
       "{" + base + R"(, "saved_searches": [{"query": "q", "source_id": "5"}]})"},
      {"source id above 64 bits",
       "{" + base + R"(, "saved_searches": [{"query": "q", "source_id": 18446744073709551616}]})"},
      {"saved search array too long",
       "{" + base + R"(, "saved_searches": [["q", null, "All", null, null, 1]]})"},
      {"settings array too long", R"([null, "dark", true, null, false, [], [], 1])"},
      {"top level a text", R"("settings")"},
  };
  TempDir dir;
  const fs::path path = dir.path() / "settings.json";
  // One path serves all rows, and each row's text replaces the one before it.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_FALSE(parse_settings_json(row.text).has_value());
    write_bytes(path, row.text);
    // A caller of load_settings cannot tell a refused file from a missing one, as both give the
    // defaults.
    EXPECT_EQ(load_settings(path), Settings{});
  }
  // The base itself is fine, so each row above failed for its own fault.
  write_bytes(path, "{" + base + "}");
  EXPECT_EQ(load_settings(path), (Settings{.sidebar_hidden = true, .recent_searches = {"a"}}));
}

// The reader takes more forms than the writer produces: objects or arrays, enum names as texts or
// as objects with a null, and members in any order or left out.
TEST(SettingsJson, AcceptsTheAlternativeForms) {
  // Two more than the ten that an addition to the recent searches keeps.
  const std::vector<std::string> twelve = {"1", "2", "3", "4",  "5",  "6",
                                           "7", "8", "9", "10", "11", "12"};
  // Builds {"recent_searches": ["1", "2", ... "12"]} from the list, so the text and the expected
  // value cannot drift apart.
  std::string twelve_json = R"({"recent_searches": [)";
  for (std::size_t i = 0; i < twelve.size(); ++i) {
    // The first entry gets only its opening quote, and later ones get a comma and a space before
    // it. The text for 1 and 2 is thus "1", "2".
    twelve_json += (i ? ", \"" : "\"") + twelve[i] + "\"";
  }
  twelve_json += "]}";
  struct Row {
    const char* name;
    std::string text;
    Settings expected;
  };
  // An array fills the members in the order in which they are written, and those after its end
  // keep their defaults: ["/dl", "white", true] sets the folder, the theme and the sidebar flag.
  // Names are matched by case, so "Theme" counts as unknown and the theme stays dark. Loading
  // neither shortens a list of recent searches nor removes duplicates from it.
  const Row rows[] = {
      {"empty object", "{}", Settings{}},
      {"theme as an object", R"({"theme": {"white": null}})", Settings{.theme = Theme::White}},
      {"unknown names are skipped, also in another case",
       R"({"Theme": "white", "extra": {"a": [1, {"b": null}]}, "sidebar_hidden": true})",
       Settings{.sidebar_hidden = true}},
      {"window null keeps the rest", R"({"window": null, "sidebar_hidden": true})",
       Settings{.sidebar_hidden = true}},
      {"window as an array", R"({"window": [1, 2, 800, 600]})",
       Settings{.window = WindowState{.x = 1, .y = 2, .width = 800, .height = 600}}},
      {"window numbers of every form",
       R"({"window": {"height": 0.5, "width": -1920, "y": 1e2, "x": 800}})",
       Settings{.window = WindowState{.x = 800, .y = 100, .width = -1920, .height = 0.5f}}},
      {"settings as an array with trailing defaults", R"(["/dl", "white", true])",
       Settings{.download_folder = fs::path("/dl"), .theme = Theme::White, .sidebar_hidden = true}},
      {"empty download folder", R"({"download_folder": ""})",
       Settings{.download_folder = fs::path()}},
      {"saved search without aspect", R"({"saved_searches": [{"query": "q", "color": "red"}]})",
       Settings{.saved_searches = {SavedSearch{.query = "q", .color = "red"}}}},
      {"saved search nulls and unknown members",
       R"({"saved_searches": [{"source_title": null, "query": "q", "x": [1], "source_id": null}]})",
       Settings{.saved_searches = {SavedSearch{.query = "q"}}}},
      {"saved searches as arrays",
       R"({"saved_searches": [["q"], ["r", "red", "Square", 7, "Src"], ["s", null, {"Portrait": null}]]})",
       Settings{.saved_searches = {SavedSearch{.query = "q"},
                                   SavedSearch{.query = "r",
                                               .color = "red",
                                               .aspect = Aspect::Square,
                                               .source_id = 7,
                                               .source_title = "Src"},
                                   SavedSearch{.query = "s", .aspect = Aspect::Portrait}}}},
      {"twelve recent searches load as twelve", twelve_json, Settings{.recent_searches = twelve}},
      {"duplicate recent searches load unchanged", R"({"recent_searches": ["sea", "sea"]})",
       Settings{.recent_searches = {"sea", "sea"}}},
      {"white space after the document", "{}\r\n\t ", Settings{}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto parsed = parse_settings_json(row.text);
    // A refusal prints the parser's message and stops before the result is dereferenced.
    ASSERT_TRUE(parsed.has_value()) << parsed.error().message;
    EXPECT_EQ(*parsed, row.expected);
  }
}

// A whole number read as 800 is written as 800.0, so the file shows it as a floating-point value.
// 1e20 comes out in exponent form, without an added ".0".
TEST(SettingsJson, WritesIntegralWindowValuesWithAFraction) {
  auto settings =
      parse_settings_json(R"({"window": {"x": 800, "y": 0, "width": 100.5, "height": 1e20}})");
  ASSERT_TRUE(settings.has_value());
  auto text = write_settings_json(*settings);
  ASSERT_TRUE(text.has_value());
  // The comma belongs to the searched text, so 800.0 has to be the complete number and not the
  // start of a longer one.
  EXPECT_NE(text->find("\"x\": 800.0,"), std::string::npos) << *text;
  EXPECT_NE(text->find("\"y\": 0.0,"), std::string::npos) << *text;
  EXPECT_NE(text->find("\"width\": 100.5,"), std::string::npos) << *text;
  // height is the last member of the window, so a line break follows it instead of a comma.
  EXPECT_NE(text->find("\"height\": 1e+20\n"), std::string::npos) << *text;
}

// Loading is read-only: asking for a file that is not there must not create its folder either.
TEST(SettingsFile, MissingOrUnreadableGivesTheDefaultsAndCreatesNothing) {
  TempDir dir;
  // The parent folder is missing too, so both levels are absent at the time of the load.
  const fs::path missing = dir.path() / "config" / "settings.json";
  EXPECT_EQ(load_settings(missing), Settings{});
  EXPECT_FALSE(fs::exists(missing.parent_path()));
  EXPECT_EQ(load_settings(dir.path()), Settings{});  // a folder at the path
}

// Saves twice to one path, first where neither the file nor its three parent folders exist, then
// over the file just written.
TEST(SettingsFile, SavesIntoNewFoldersAndLeavesNoTemporaryFile) {
  TempDir dir;
  const fs::path path = dir.path() / "a" / "b" / "config" / "settings.json";
  ASSERT_TRUE(save_settings(Settings{}, path).has_value());
  EXPECT_EQ(read_bytes(path), default_document);

  // The longer document has to replace the first one completely.
  ASSERT_TRUE(save_settings(full_settings(), path).has_value());
  EXPECT_EQ(read_bytes(path), full_document);
  EXPECT_EQ(load_settings(path), full_settings());
  // Checks the temporary name next to the target. Counting the entries below catches a leftover
  // under any other name.
  EXPECT_FALSE(fs::exists(path.parent_path() / "settings.json.tmp"));
  EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1);
  // The folders it made are the user's alone.
  for (const fs::path& folder : {dir.path() / "a", dir.path() / "a" / "b", path.parent_path()}) {
    // owner_all is mode 0700, which gives the group and others no access at all. The check covers
    // each of the three new levels, not just the innermost.
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all) << folder;
  }
}

// Three different obstacles, and each has to come back as an error value. What was on disk before
// has to be unchanged afterwards.
TEST(SettingsFile, FailsWithoutACrashWhenItCannotWrite) {
  TempDir dir;
  write_bytes(dir.path() / "config", "a file where the folder should be");
  // "config" is a regular file here, so no folder of that name can be made and nothing can be
  // created beneath it.
  auto saved = save_settings(full_settings(), dir.path() / "config" / "settings.json");
  ASSERT_FALSE(saved.has_value());
  // The text comes from the failed file operation, so the test asks only that there is one.
  EXPECT_FALSE(saved.error().message.empty());
  EXPECT_EQ(read_bytes(dir.path() / "config"), "a file where the folder should be");

  // A path that cannot be serialised writes nothing at all.
  Settings unwritable;
  unwritable.download_folder = fs::path("/\xff");
  const fs::path path = dir.path() / "other" / "settings.json";
  saved = save_settings(unwritable, path);
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error().message, "path contains invalid UTF-8 characters");
  // The text has to be made before any file is opened, otherwise this failure could leave an empty
  // or partial file under one of the two names.
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(fs::exists(dir.path() / "other" / "settings.json.tmp"));

  // A folder in the file's place: the old content stays, the next save overwrites the rest.
  fs::create_directories(dir.path() / "taken" / "settings.json");
  // The text itself is fine this time, so the failure comes from the target: a regular file cannot
  // take the place of a folder.
  saved = save_settings(Settings{}, dir.path() / "taken" / "settings.json");
  EXPECT_FALSE(saved.has_value());
  EXPECT_TRUE(fs::is_directory(dir.path() / "taken" / "settings.json"));
}

}  // namespace
}  // namespace lumora
