/*
 * Checks the functions that edit recent and saved searches inside a Settings value, and the one
 * that works out the download folder. Nearly every case is a table row: a fresh Settings is built
 * from it, one function is called, and the whole resulting list or path is compared, so an
 * unwanted change elsewhere in the list fails too. No settings file is read or written. The
 * environment comes from a map, so the HOME of the machine running the tests has no effect.
 */
#include "lumora/core/settings/history.hpp"

#include <gtest/gtest.h>

#include "settings/support.hpp"

namespace lumora {
namespace {

using testing::environment_of;
using List = std::vector<std::string>;

// A query is trimmed first, then compared with the stored ones, so " cats " finds "cats". What is
// left blank after trimming is not stored.
TEST(RecentSearches, TrimsMovesToTheFrontAndKeepsTen) {
  const List ten = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  // Twelve entries stand for a list that is already over the limit, as loading a file can produce.
  // One addition must bring it down to ten, not just drop a single entry.
  const List twelve = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"};
  struct Row {
    const char* name;
    List before;
    std::string query;
    List after;
  };
  // With ten stored, "new" goes to the front and "9", the last, falls off. With twelve, "z" goes
  // in front of "a" to "i", and "j", "k" and "l" are all dropped. For sea, x, sea, y, sea, the
  // three copies go before one is put in front.
  const Row rows[] = {
      {"blank changes nothing", {"dogs"}, " \t\n", {"dogs"}},
      {"empty changes nothing", {"dogs"}, "", {"dogs"}},
      {"Unicode blanks are trimmed", {}, "\xe3\x80\x80sea\xc2\xa0", {"sea"}},
      {"a trimmed duplicate moves to the front", {"dogs", "cats"}, " cats ", {"cats", "dogs"}},
      {"case matters", {"cats"}, "Cats", {"Cats", "cats"}},
      {"inner blanks stay", {}, " a  b ", {"a  b"}},
      {"the oldest of ten is dropped",
       ten,
       "new",
       {"new", "0", "1", "2", "3", "4", "5", "6", "7", "8"}},
      {"twelve loaded become ten after an addition",
       twelve,
       "z",
       {"z", "a", "b", "c", "d", "e", "f", "g", "h", "i"}},
      {"every copy of the query goes", {"sea", "x", "sea", "y", "sea"}, "sea", {"sea", "x", "y"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Settings settings{.recent_searches = row.before};
    add_recent_search(settings, row.query);
    EXPECT_EQ(settings.recent_searches, row.after);
  }
}

TEST(SavedSearches, AddsOnlyNewNonBlankSearches) {
  const SavedSearch stored{.query = "sea",
                           .color = "blue",
                           .aspect = Aspect::Square,
                           .source_id = 7,
                           .source_title = "Src"};
  // Copies the stored search and changes one field of the copy. Each row made this way therefore
  // shows whether that single field counts when two searches are compared.
  auto with = [&](auto change) {
    SavedSearch search = stored;
    change(search);
    return search;
  };
  struct Row {
    const char* name;
    SavedSearch search;
    bool added;
  };
  const Row rows[] = {
      {"the same search", stored, false},
      {"the same search with blanks around the query",
       with([](SavedSearch& s) { s.query = "  sea "; }), false},
      {"a blank query", SavedSearch{.query = "  "}, false},
      {"another query case", with([](SavedSearch& s) { s.query = "Sea"; }), true},
      {"no colour", with([](SavedSearch& s) { s.color.reset(); }), true},
      {"another colour case", with([](SavedSearch& s) { s.color = "Blue"; }), true},
      {"another aspect", with([](SavedSearch& s) { s.aspect = Aspect::All; }), true},
      {"another source", with([](SavedSearch& s) { s.source_id = 8; }), true},
      {"no source", with([](SavedSearch& s) { s.source_id.reset(); }), true},
      {"no source title", with([](SavedSearch& s) { s.source_title.reset(); }), true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The list starts with the stored search in it, so the result of the call depends on the
    // comparison alone.
    Settings settings{.saved_searches = {stored}};
    EXPECT_EQ(add_saved_search(settings, row.search), row.added);
    std::vector<SavedSearch> expected = {stored};
    // A new search goes to the end, unlike a recent search, which goes to the front.
    if (row.added) expected.push_back(row.search);
    EXPECT_EQ(settings.saved_searches, expected);
  }

  // The query is stored trimmed: " sky " goes in as "sky", which is why the second call finds a
  // duplicate.
  Settings settings;
  EXPECT_TRUE(add_saved_search(settings, SavedSearch{.query = " sky "}));
  EXPECT_FALSE(add_saved_search(settings, SavedSearch{.query = "sky"}));
  EXPECT_EQ(settings.saved_searches, std::vector<SavedSearch>{SavedSearch{.query = "sky"}});
}

TEST(SavedSearches, RemovesByIndexAndIgnoresOneOutOfRange) {
  const std::vector<SavedSearch> three = {SavedSearch{.query = "a"}, SavedSearch{.query = "b"},
                                          SavedSearch{.query = "c"}};
  struct Row {
    std::size_t index;
    std::vector<SavedSearch> after;
  };
  // Index 3 is the first one past the end of three entries. The last index is the largest
  // std::size_t, for which a check written as index + 1 would wrap round to 0 and pass.
  const Row rows[] = {
      {0, {three[1], three[2]}},
      {2, {three[0], three[1]}},
      {3, three},
      {5, three},
      {static_cast<std::size_t>(-1), three},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.index);
    Settings settings{.saved_searches = three};
    remove_saved_search(settings, row.index);
    EXPECT_EQ(settings.saved_searches, row.after);
  }
}

TEST(DownloadFolder, IsTheChosenOneElsePicturesUnderHome) {
  using Path = std::filesystem::path;
  struct Row {
    const char* name;
    // No value means that no folder was chosen. An empty path is a choice and is returned as it
    // is, without falling back to HOME.
    std::optional<Path> chosen;
    Environment environment;
    Path expected;
  };
  // An empty or missing HOME leaves the relative path "Pictures". The last row also offers a
  // passwd home of /home/pw, which must not be used here.
  const Row rows[] = {
      {"chosen folder wins", Path("/media/photos"), environment_of({{"HOME", "/home/ann"}}),
       "/media/photos"},
      {"an empty chosen folder is kept", Path(), environment_of({{"HOME", "/home/ann"}}), Path()},
      {"home", std::nullopt, environment_of({{"HOME", "/home/ann"}}), "/home/ann/Pictures"},
      {"home with a trailing separator", std::nullopt, environment_of({{"HOME", "/home/ann/"}}),
       "/home/ann/Pictures"},
      {"empty home", std::nullopt, environment_of({{"HOME", ""}}), "Pictures"},
      {"no home", std::nullopt, environment_of({}, "/home/pw"), "Pictures"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Settings settings{.download_folder = row.chosen};
    EXPECT_EQ(effective_download_folder(settings, row.environment), row.expected);
  }
}

}  // namespace
}  // namespace lumora
