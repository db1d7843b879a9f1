// Searching from the box, the recent searches, tags and "more like this", saved searches and
// the search shortcut: what each keeps in the settings and when the settings are saved.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "shell/commands_fixture.hpp"

namespace lumora::app {
namespace {

using testing::CommandView;
using testing::effects_of;
using testing::photo;
using testing::steps_of;

// Commands return the work to be done as a list of steps instead of doing it. A save therefore
// shows up as a SaveSettings step, and this picks those out from whatever else the command asked
// for.
std::vector<step::SaveSettings> saves(const ShellEffects& effects) {
  return steps_of<step::SaveSettings>(effects.steps);
}

// Crosses 6 view modes with 4 typed texts, with a new CommandView for each pair, so that no recent
// search carries over to the next.
TEST(SubmitSearch, KeepsRecentSearchesAndSavesInEveryViewMode) {
  const ViewMode modes[] = {lumora::view::All{},
                            lumora::view::Favorites{},
                            lumora::view::Downloads{},
                            lumora::view::Source{.title = "Harbour", .id = 7},
                            lumora::view::Collection{.id = 5},
                            lumora::view::SearchResults{}};
  struct Query {
    const char* typed;
    std::vector<std::string> recent_after;
  };
  // Trimming comes before the comparison with the list: "  older " becomes "older", which is
  // already there, and the list keeps its one entry. A text of blanks trims to nothing and is not
  // added.
  const Query queries[] = {{"harbour", {"harbour", "older"}},
                           {"", {"older"}},
                           {"   ", {"older"}},
                           {"  older ", {"older"}}};
  for (const ViewMode& mode : modes) {
    for (const Query& query : queries) {
      SCOPED_TRACE(std::to_string(mode.index()) + " '" + query.typed + "'");
      CommandView c;
      Lumora& view = c.view();
      view.core.settings.recent_searches = {"older"};
      c.state().signed_in = true;
      c.state().sources = {Source{.id = 7, .title = "Harbour"}};
      c.state().view_mode = mode;
      view.controls.search_input.set_text(query.typed);
      const ShellEffects effects = c.t.update(msg::SubmitSearch{});
      EXPECT_EQ(view.core.settings.recent_searches, query.recent_after);
      // Also when nothing was added: the file follows every submit.
      ASSERT_EQ(saves(effects).size(), 1u);
      // The step carries a copy of the settings to write. Comparing it with the view's settings
      // after the update makes sure the new recent search is included.
      EXPECT_EQ(saves(effects)[0].settings, view.core.settings);
    }
  }
}

TEST(SearchRecent, ReplacesTheBoxAndSubmits) {
  CommandView c;
  Lumora& view = c.view();
  view.controls.search_input.set_text("old words");
  const ShellEffects effects = c.t.update(msg::SearchRecent{"lighthouse"});
  EXPECT_EQ(view.controls.search_input.text(), "lighthouse");
  ASSERT_EQ(saves(effects).size(), 1u);
  // The list in the step holds the new text alone, so the unsubmitted "old words" was replaced
  // before the submit and never recorded.
  EXPECT_EQ(saves(effects)[0].settings.recent_searches, std::vector<std::string>{"lighthouse"});
}

TEST(SearchTag, TagAndMoreLikeThisLeaveRecentSearchesAndTheFileAlone) {
  CommandView c;
  Lumora& view = c.view();
  // Only save steps are ruled out here, since a search may well ask for other work.
  EXPECT_TRUE(saves(c.t.update(msg::SearchTag{"dunes"})).empty());
  EXPECT_EQ(view.controls.search_input.text(), "dunes");

  Item tagged = photo(3);
  tagged.description = "sea sky boats gulls";
  c.state().opened_item = tagged;
  EXPECT_TRUE(saves(c.t.update(msg::ShowMoreLikeThis{})).empty());
  // Three of the four words are used; "gulls" is dropped.
  EXPECT_EQ(view.controls.search_input.text(), "sea sky boats");

  c.state().opened_item = photo(4);  // no tags: nothing happens
  // Stricter than the checks above: without tags the command must return no effects at all, not
  // merely no save.
  EXPECT_TRUE(c.t.update(msg::ShowMoreLikeThis{}).empty());
  EXPECT_EQ(view.controls.search_input.text(), "sea sky boats");
  EXPECT_TRUE(view.core.settings.recent_searches.empty());
}

TEST(ApplySavedSearch, UsesItsFiltersAndSaves) {
  CommandView c;
  Lumora& view = c.view();
  view.core.settings.saved_searches = {SavedSearch{.query = "fog",
                                                   .color = "#112233",
                                                   .aspect = Aspect::Portrait,
                                                   .source_id = 7,
                                                   .source_title = "Harbour"}};
  // With one saved search, index 1 is just out of range. The command answers with empty effects
  // and, as the next line checks, leaves the box empty.
  EXPECT_TRUE(c.t.update(msg::ApplySavedSearch{1}).empty()) << "past the end";
  EXPECT_EQ(view.controls.search_input.text(), "");

  const ShellEffects effects = c.t.update(msg::ApplySavedSearch{0});
  EXPECT_EQ(view.controls.search_input.text(), "fog");
  // The filters are put in the state as pending, while the query goes to the box and the recent
  // searches. The same update also returns the save.
  EXPECT_EQ(c.state().pending_filters,
            (PendingFilters{.color = "#112233", .aspect = Aspect::Portrait}));
  EXPECT_EQ(view.core.settings.recent_searches, std::vector<std::string>{"fog"});
  ASSERT_EQ(saves(effects).size(), 1u);
  EXPECT_EQ(saves(effects)[0].settings, view.core.settings);
}

TEST(RemoveSavedSearch, RemovesThatOneAndSaves) {
  CommandView c;
  // A reference to the live settings, not a copy. The comparison at the end of the test therefore
  // uses the list as it is after the removal.
  Settings& settings = c.view().core.settings;
  settings.saved_searches = {SavedSearch{.query = "fog"}, SavedSearch{.query = "sea"}};
  // Two entries make 2 the first invalid index. It is tried before the valid removal, so the later
  // check also shows that this call removed nothing.
  EXPECT_TRUE(c.t.update(msg::RemoveSavedSearch{2}).empty()) << "past the end";
  const ShellEffects effects = c.t.update(msg::RemoveSavedSearch{0});
  EXPECT_EQ(settings.saved_searches, std::vector<SavedSearch>{SavedSearch{.query = "sea"}});
  // Compares the whole set of effects, so a removal is a save and nothing more, with no toast.
  EXPECT_EQ(effects, effects_of(step::SaveSettings{settings}));
}

// Feeds each row's query, view and source into one command and compares both the saved list and
// the complete effects. The filters are fixed, so differences between rows come from the query,
// the source and the earlier list.
TEST(SaveCurrentSearch, KeepsTheQueryItsFiltersAndItsSource) {
  const SavedSearch kept{.query = "sea", .color = "#ff0000", .aspect = Aspect::Landscape};
  struct Row {
    const char* name;
    const char* typed;
    ViewMode mode;
    std::optional<std::uint64_t> search_source;
    std::vector<SavedSearch> before;
    std::vector<SavedSearch> after;
    const char* toast;  // none: nothing at all
    bool saved;
  };
  // The last three rows settle the source. A listed source is stored with its title, source 9 is
  // stored by id alone because it is not listed, and the collection view stores none although
  // search_source_id is 7.
  const Row rows[] = {
      {"blank query", " \t ", lumora::view::All{}, std::nullopt, {}, {}, nullptr, false},
      {"in the feed, trimmed",
       "  sea ",
       lumora::view::All{},
       std::nullopt,
       {},
       {kept},
       "Search saved",
       true},
      {"the same again",
       "sea",
       lumora::view::All{},
       std::nullopt,
       {kept},
       {kept},
       "Already saved",
       false},
      {"a known source's feed",
       "sea",
       lumora::view::Source{.title = "Harbour", .id = 7},
       std::nullopt,
       {},
       {SavedSearch{.query = "sea",
                    .color = "#ff0000",
                    .aspect = Aspect::Landscape,
                    .source_id = 7,
                    .source_title = "Harbour"}},
       "Search saved",
       true},
      {"results in a source no longer listed",
       "sea",
       lumora::view::SearchResults{},
       9,
       {},
       {SavedSearch{
           .query = "sea", .color = "#ff0000", .aspect = Aspect::Landscape, .source_id = 9}},
       "Search saved",
       true},
      {"a source search seen from a collection",
       "sea",
       lumora::view::Collection{.id = 5},
       7,
       {},
       {kept},
       "Search saved",
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CommandView c;
    Lumora& view = c.view();
    AppState& state = c.state();
    state.sources = {Source{.id = 7, .title = "Harbour"}};
    state.view_mode = row.mode;
    state.search_source_id = row.search_source;
    state.color_filter = "#ff0000";
    state.aspect_filter = Aspect::Landscape;
    view.core.settings.saved_searches = row.before;
    view.controls.search_input.set_text(row.typed);
    const ShellEffects effects = c.t.update(msg::SaveCurrentSearch{});
    EXPECT_EQ(view.core.settings.saved_searches, row.after);
    // Builds the full expected answer from the row: a new search gives a save and a toast, a
    // duplicate the toast alone, and a blank query leaves this empty.
    ShellEffects expected;
    // Uses the settings after the update, so the step has to contain the search that was just
    // added.
    if (row.saved) expected.add(step::SaveSettings{view.core.settings});
    if (row.toast != nullptr) expected.toast(row.toast);
    EXPECT_EQ(effects, expected);
  }
}

// The command does not move the focus itself. It returns a Focus step when the search box may be
// used, and empty effects when the user is signed out or a photo is open.
TEST(FocusSearch, OnlyWhenSignedInWithNoPhotoOpen) {
  struct Row {
    const char* name;
    bool signed_in;
    bool photo_open;
    bool focused;
  };
  const Row rows[] = {{"browsing", true, false, true},
                      {"sign-in screen", false, false, false},
                      {"photo open", true, true, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CommandView c;
    c.state().signed_in = row.signed_in;
    if (row.photo_open) c.state().opened_item = photo(3);
    // Equality with the whole expected value also rules out extra steps in the refused cases.
    EXPECT_EQ(c.t.update(msg::FocusSearch{}),
              row.focused ? effects_of(step::Focus{FocusTarget::SearchInput}) : ShellEffects{});
  }
}

// One message carries both directions: focused true sets the two flags, focused false clears them.
// The returned effects are discarded because the test looks at the popups only.
TEST(SearchFocus, OpensTheRecentSearchesAndBlurClosesThem) {
  CommandView c;
  // A reference, so the checks after each update read the current flags and not a copy taken at
  // the start.
  const Popups& popups = c.view().popups;
  (void)c.t.update(msg::SearchFocusChanged{.focused = true});
  EXPECT_TRUE(popups.search_focused);
  EXPECT_TRUE(popups.recent_menu_open);
  (void)c.t.update(msg::SearchFocusChanged{.focused = false});
  EXPECT_FALSE(popups.search_focused);
  EXPECT_FALSE(popups.recent_menu_open);
}

}  // namespace
}  // namespace lumora::app
