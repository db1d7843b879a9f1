// The root view's own operations: which menus and dialogs they close, searches and the
// settings file, saved searches, the collection dialog, signing in and out, Escape, the
// clipboard and the delayed save of the window's placement.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "lumora/app/app/root_operations.hpp"
#include "lumora/core/records/item_helpers.hpp"
#include "lumora/core/settings/settings.hpp"
#include "lumora/core/state/library.hpp"
#include "lumora/core/state/operations.hpp"
#include "support/ops_fixture.hpp"

namespace lumora::app {
namespace {

using testing::toast_texts;

using namespace std::chrono_literals;
using testing::OpsRoot;

// Gives one test a directory of its own. Tests declare it before the OpsRoot, so it is destroyed
// after the root and the folder is still there while the root is torn down.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    // The process id keeps test processes running side by side apart, and the object's address
    // separates two instances alive at once in the same process. An address can come round again,
    // but by then the destructor has tried to remove the old folder.
    path = std::filesystem::temp_directory_path() /
           ("lumora-ops-" + std::to_string(::getpid()) + "-" +
            std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::create_directories(path);
  }
  ~TempDir() {
    // Passing an error_code selects the overload that reports failure instead of throwing. An
    // exception leaving a destructor would end the whole test process.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  // Names the file without creating it. Tests rely on that: whether the file exists tells them
  // whether the operation saved the settings.
  std::filesystem::path settings() const { return path / "settings.json"; }
};

// An empty description leaves item.description unset instead of holding an empty string. The words
// of the description serve as the photo's tags, so photo(4) stands for a photo without tags.
Item photo(std::uint64_t id, std::string description = {}) {
  Item item;
  item.id = id;
  item.extension = "jpg";
  item.preview_url = "https://img.lumora.test/" + std::to_string(id) + "-small.jpg";
  item.full_url = "https://img.lumora.test/" + std::to_string(id) + ".jpg";
  if (!description.empty()) item.description = std::move(description);
  return item;
}

// The field order is part of the contract: the table below fills this positionally as color, bulk,
// recent, collect. The defaulted comparison lets one EXPECT_EQ check the four flags together.
struct MenuFlags {
  bool color = false;
  bool bulk = false;
  bool recent = false;
  bool collect = false;
  bool operator==(const MenuFlags&) const = default;
};

// The returned values must follow the field order of MenuFlags. They are all bool, so a swapped
// pair would still compile and would compare the wrong menus.
MenuFlags flags_of(const Lumora& view) {
  return {view.color_menu_open, view.bulk_collections_menu_open, view.recent_menu_open,
          view.collections_menu_open};
}

void set_flags(Lumora& view, MenuFlags flags) {
  view.color_menu_open = flags.color;
  view.bulk_collections_menu_open = flags.bulk;
  view.recent_menu_open = flags.recent;
  view.collections_menu_open = flags.collect;
}

// Each row opens a set of menus, runs one operation and compares what is left open. For example,
// submit_search goes from all_open to {false, false, false, true}: the colour, bulk and recent
// menus close and collections_menu_open stays set, while search_for_tag leaves the recent menu
// open as well.
TEST(RootOperations, MenusAndDialogEachOperationCloses) {
  // Starting with everything open shows what an operation leaves alone as well as what it closes.
  // An operation that closed one menu too many would fail its row.
  constexpr MenuFlags all_open{true, true, true, true};
  const auto no_setup = [](Lumora&) {};
  struct Row {
    const char* name;
    // Prepares what the operation needs to get past its own early returns, such as a saved search
    // at index 0 or an opened photo with tags. It runs before the flags are set, so it cannot
    // disturb them.
    std::function<void(Lumora&)> setup;
    std::function<void(OpsRoot&)> run;
    MenuFlags before;
    bool dialog_before;
    MenuFlags after;
    bool dialog_after;
  };
  // The handle_dismiss rows show one call doing one step. With the dialog open, only the dialog
  // goes; without it, three menus close but the bulk menu stays; that one closes in the step that
  // clears the selection or closes the photo.
  const Row rows[] = {
      {"submit_search",
       no_setup,
       [](OpsRoot& r) { submit_search(r.view()); },
       all_open,
       false,
       {false, false, false, true},
       false},
      {"apply_saved_search",
       [](Lumora& v) { v.settings.saved_searches = {SavedSearch{.query = "sea"}}; },
       [](OpsRoot& r) { apply_saved_search(r.view(), 0); },
       all_open,
       false,
       {false, false, false, true},
       false},
      {"search_for_tag",
       no_setup,
       [](OpsRoot& r) { search_for_tag(r.view(), "sea"); },
       all_open,
       false,
       {false, false, true, true},
       false},
      {"show_more_like_this",
       [](Lumora& v) { v.state.opened_item = photo(3, "sea sky"); },
       [](OpsRoot& r) { show_more_like_this(r.view()); },
       all_open,
       false,
       {false, false, true, true},
       false},
      {"submit_sign_in",
       no_setup,
       [](OpsRoot& r) { submit_sign_in(r.view()); },
       all_open,
       false,
       {false, false, true, true},
       false},
      {"log_out",
       no_setup,
       [](OpsRoot& r) { log_out(r.view()); },
       all_open,
       true,
       {false, false, true, true},
       false},
      {"submit_collection_dialog",
       no_setup,
       [](OpsRoot& r) { submit_collection_dialog(r.view()); },
       all_open,
       true,
       {false, false, true, true},
       false},
      {"close_collection_dialog", no_setup, [](OpsRoot& r) { close_collection_dialog(r.view()); },
       all_open, true, all_open, false},
      {"handle_dismiss, dialog step", no_setup, [](OpsRoot& r) { handle_dismiss(r.view()); },
       all_open, true, all_open, false},
      {"handle_dismiss, menu step",
       no_setup,
       [](OpsRoot& r) { handle_dismiss(r.view()); },
       all_open,
       false,
       {false, true, false, false},
       false},
      {"handle_dismiss, selection step",
       [](Lumora& v) { v.state.selection = {4}; },
       [](OpsRoot& r) { handle_dismiss(r.view()); },
       {false, true, false, false},
       false,
       {false, false, false, false},
       false},
      {"handle_dismiss, item step",
       [](Lumora& v) { v.state.opened_item = photo(3); },
       [](OpsRoot& r) { handle_dismiss(r.view()); },
       {false, true, false, false},
       false,
       {false, false, false, false},
       false},
      {"context favourite toggle",
       [](Lumora& v) { v.context_menu_item = photo(3); },
       [](OpsRoot& r) { handle_ctx_action(r.view(), r.app, CtxToggleFavorite{}); },
       all_open,
       false,
       {false, false, true, true},
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new root for each row keeps menus, selection and dialog of one operation from leaking into
    // the next.
    OpsRoot root;
    Lumora& view = root.view();
    row.setup(view);
    set_flags(view, row.before);
    // Only the presence of the dialog matters here, so a value-initialised one will do. Rows with
    // dialog_before false leave the optional empty.
    if (row.dialog_before) view.collection_dialog = CollectionDialog{};
    row.run(root);
    EXPECT_EQ(flags_of(view), row.after);
    EXPECT_EQ(view.collection_dialog.has_value(), row.dialog_after);
  }
}

// Runs 6 view modes against 4 typed texts, 24 combinations, each with its own folder and root. The
// outcome must depend on the text alone and not on the view the search was started from.
TEST(RootOperations, SubmitSearchKeepsRecentSearchesAndSavesInEveryViewMode) {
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
  // The list starts as {"older"}. "harbour" goes in front of it, while empty and blank texts add
  // nothing. "  older " is trimmed to "older" first and then matches the entry already there, so
  // the list does not grow.
  const Query queries[] = {{"harbour", {"harbour", "older"}},
                           {"", {"older"}},
                           {"   ", {"older"}},
                           {"  older ", {"older"}}};
  for (const ViewMode& mode : modes) {
    for (const Query& query : queries) {
      // The variant's index names the view mode in a failure message, since the mode itself has no
      // text to print here.
      SCOPED_TRACE(std::to_string(mode.index()) + " '" + query.typed + "'");
      TempDir dir;
      OpsRoot root;
      Lumora& view = root.view();
      view.settings_path = dir.settings();
      view.settings.recent_searches = {"older"};
      view.state.signed_in = true;
      // Matches the id and title of the Source view mode above, so that row shows a source the
      // state knows.
      view.state.sources = {Source{.id = 7, .title = "Harbour"}};
      view.state.view_mode = mode;
      view.search_input.set_text(query.typed);
      submit_search(view);
      EXPECT_EQ(view.settings.recent_searches, query.recent_after);
      // Holds for the blank texts too: a submit writes the file even when the recent searches did
      // not change.
      ASSERT_TRUE(std::filesystem::exists(dir.settings()));
      // Reading the file back checks what reached the disk, not just the settings in memory.
      EXPECT_EQ(load_settings(dir.settings()).recent_searches, query.recent_after);
    }
  }
}

TEST(RootOperations, SearchForTextReplacesTheBoxAndSubmits) {
  TempDir dir;
  OpsRoot root;
  Lumora& view = root.view();
  view.settings_path = dir.settings();
  view.search_input.set_text("old words");
  search_for_text(view, "lighthouse");
  EXPECT_EQ(view.search_input.text(), "lighthouse");
  // One entry only: "old words" was in the box but was never submitted, so it must not be
  // remembered.
  EXPECT_EQ(load_settings(dir.settings()).recent_searches, std::vector<std::string>{"lighthouse"});
}

// A submitted search is remembered and saved, whereas these two ways of searching only fill the
// box. One folder serves the whole test, so the final checks cover the three calls together.
TEST(RootOperations, TagAndMoreLikeThisSearchesLeaveRecentSearchesAndTheFileAlone) {
  TempDir dir;
  OpsRoot root;
  Lumora& view = root.view();
  view.settings_path = dir.settings();
  search_for_tag(view, "dunes");
  EXPECT_EQ(view.search_input.text(), "dunes");
  view.state.opened_item = photo(3, "sea sky boats gulls");
  show_more_like_this(view);
  // The description has four words and the box receives the first three, which pins the limit on
  // tags used for such a search.
  EXPECT_EQ(view.search_input.text(), "sea sky boats");
  view.state.opened_item = photo(4);  // no tags: nothing happens
  show_more_like_this(view);
  // Still the text of the previous photo. Had the call gone ahead with no tags, the box would have
  // been emptied or changed.
  EXPECT_EQ(view.search_input.text(), "sea sky boats");
  EXPECT_TRUE(view.settings.recent_searches.empty());
  EXPECT_FALSE(std::filesystem::exists(dir.settings()));
}

TEST(RootOperations, ApplySavedSearchUsesItsFiltersAndSaves) {
  TempDir dir;
  OpsRoot root;
  Lumora& view = root.view();
  view.settings_path = dir.settings();
  view.settings.saved_searches = {SavedSearch{.query = "fog",
                                              .color = "#112233",
                                              .aspect = Aspect::Portrait,
                                              .source_id = 7,
                                              .source_title = "Harbour"}};
  // The list holds one entry, so 1 is the first invalid index. The call has to return before
  // touching the box or the file, which the next two checks confirm.
  apply_saved_search(view, 1);  // past the end
  EXPECT_EQ(view.search_input.text(), "");
  EXPECT_FALSE(std::filesystem::exists(dir.settings()));

  apply_saved_search(view, 0);
  EXPECT_EQ(view.search_input.text(), "fog");
  // The colour and aspect of the saved search are held as pending filters once the call returns.
  // The test does not let any request finish, so this is the state straight after applying.
  EXPECT_EQ(view.state.pending_filters,
            (PendingFilters{.color = "#112233", .aspect = Aspect::Portrait}));
  EXPECT_EQ(view.settings.recent_searches, std::vector<std::string>{"fog"});
  EXPECT_EQ(load_settings(dir.settings()).recent_searches, std::vector<std::string>{"fog"});
}

// Each row types a query in a given view and checks four results: the saved list, the toast,
// whether the file was written and, if so, its content. The colour and aspect filters are the same
// throughout, so the rows differ in query, source and what was saved before.
TEST(RootOperations, SaveCurrentSearch) {
  // The query and the two filters the loop sets, with no source. Rows that expect this value
  // therefore also assert that no source was stored.
  const SavedSearch kept{.query = "sea", .color = "#ff0000", .aspect = Aspect::Landscape};
  struct Row {
    const char* name;
    const char* typed;
    ViewMode mode;
    std::optional<std::uint64_t> search_source;
    std::vector<SavedSearch> before;
    std::vector<SavedSearch> after;
    std::vector<std::string> toasts;
    bool file_written;
  };
  // Which source is kept depends on the view. The feed of source 7 gives id 7 with its title;
  // search results in source 9 give the id alone, because 9 is not in the list; a collection view
  // ignores search_source_id 7 and stores no source.
  const Row rows[] = {
      {"blank query", " \t ", lumora::view::All{}, std::nullopt, {}, {}, {}, false},
      {"in the feed, trimmed",
       "  sea ",
       lumora::view::All{},
       std::nullopt,
       {},
       {kept},
       {"Search saved"},
       true},
      {"the same again",
       "sea",
       lumora::view::All{},
       std::nullopt,
       {kept},
       {kept},
       {"Already saved"},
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
       {"Search saved"},
       true},
      {"results in a source no longer listed",
       "sea",
       lumora::view::SearchResults{},
       9,
       {},
       {SavedSearch{
           .query = "sea", .color = "#ff0000", .aspect = Aspect::Landscape, .source_id = 9}},
       {"Search saved"},
       true},
      {"a source search seen from a collection",
       "sea",
       lumora::view::Collection{.id = 5},
       7,
       {},
       {kept},
       {"Search saved"},
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    OpsRoot root;
    Lumora& view = root.view();
    view.settings_path = dir.settings();
    // Source 7 is the only one listed. That is what makes the row with source 9 come out without a
    // title.
    view.state.sources = {Source{.id = 7, .title = "Harbour"}};
    view.state.view_mode = row.mode;
    view.state.search_source_id = row.search_source;
    view.state.color_filter = "#ff0000";
    view.state.aspect_filter = Aspect::Landscape;
    // Put in memory only, never on disk, so a settings file found after the call can only come
    // from that call.
    view.settings.saved_searches = row.before;
    view.search_input.set_text(row.typed);
    save_current_search(view);
    EXPECT_EQ(view.settings.saved_searches, row.after);
    EXPECT_EQ(toast_texts(view), row.toasts);
    // The duplicate and the blank query must not write. The duplicate still shows a toast, while
    // the blank query shows none.
    EXPECT_EQ(std::filesystem::exists(dir.settings()), row.file_written);
    if (row.file_written) {
      EXPECT_EQ(load_settings(dir.settings()).saved_searches, row.after);
    }
  }
}

// Saving reports its failure on stderr and not to the user: the toast is the one for success and
// the search stays in the list for this session.
TEST(RootOperations, AFailedSettingsWriteIsPrintedAndTheSearchStillCountsAsSaved) {
  TempDir dir;
  { std::ofstream(dir.path / "plain-file") << "x"; }
  OpsRoot root;
  Lumora& view = root.view();
  view.settings_path = dir.path / "plain-file" / "settings.json";  // its folder is a file
  view.search_input.set_text("sea");
  ::testing::internal::CaptureStderr();
  // Nothing else runs between starting and ending the capture, so the text collected belongs to
  // this call's failed write.
  save_current_search(view);
  const std::string printed = ::testing::internal::GetCapturedStderr();
  // rfind with position 0 can match only at the very start, which makes this a prefix test. The
  // rest of the message is left open because its wording can differ between systems.
  EXPECT_EQ(printed.rfind("failed to save settings: ", 0), 0u) << printed;
  EXPECT_EQ(toast_texts(view), std::vector<std::string>{"Search saved"});
  EXPECT_EQ(view.settings.saved_searches.size(), 1u);
}

// Walks one root through the dialog's life in sequence: Enter without a dialog, create, edit,
// switch to delete, edit with an unknown id, then rename. Later steps use what earlier ones left
// behind, so their order matters.
TEST(RootOperations, CollectionDialogStates) {
  OpsRoot root;
  Lumora& view = root.view();
  view.state.collections = {Collection{.id = 5, .title = "Beach"}};
  // Reads the optional afresh on each call and returns a copy, so a comparison sees the dialog as
  // it is at that moment.
  const auto dialog = [&] { return view.collection_dialog; };
  using Kind = CollectionDialogKind;

  // Enter with no dialog open drops the text and draws nothing.
  view.collection_name_input.set_text("typed");
  // Drawing a frame first clears the dirty mark left by the setup. The check after the submit then
  // speaks for the submit alone.
  root.window.frame();
  submit_collection_dialog(view);
  EXPECT_FALSE(root.window.dirty());
  EXPECT_EQ(view.collection_name_input.text(), "typed");

  // The id has no meaning for a new collection, so 0 fills the place. Opening also empties the
  // text typed before and moves the focus to the name field.
  open_collection_dialog(view, Kind::NewCollection, 0);
  EXPECT_EQ(dialog(), (CollectionDialog{Kind::NewCollection, 0}));
  EXPECT_EQ(view.collection_name_input.text(), "");
  EXPECT_TRUE(view.collection_name_input.is_focused(root.window));
  view.collection_name_input.set_text("  Trips ");
  submit_collection_dialog(view);
  EXPECT_EQ(dialog(), std::nullopt);
  // Focus goes back to the root's own handle when the dialog closes. Leaving it on the name field
  // would keep it on an input that is no longer shown.
  EXPECT_TRUE(root.window.is_focused(view.focus_handle));

  // The edit dialog finds the collection by id in the state and starts with its present title. An
  // id that is not found gives an empty field, as the case with 99 shows.
  open_collection_dialog(view, Kind::EditCollection, 5);
  EXPECT_EQ(view.collection_name_input.text(), "Beach");
  // Delete from the open edit dialog replaces it and empties the field.
  open_collection_dialog(view, Kind::DeleteCollection, 5);
  EXPECT_EQ(dialog(), (CollectionDialog{Kind::DeleteCollection, 5}));
  EXPECT_EQ(view.collection_name_input.text(), "");
  close_collection_dialog(view);
  EXPECT_EQ(dialog(), std::nullopt);
  EXPECT_TRUE(root.window.is_focused(view.focus_handle));

  open_collection_dialog(view, Kind::EditCollection, 99);  // no such collection
  EXPECT_EQ(view.collection_name_input.text(), "");
  close_collection_dialog(view);

  open_collection_dialog(view, Kind::EditCollection, 5);
  view.collection_name_input.set_text("Beaches");
  submit_collection_dialog(view);
  // The new title is in the state before settle() has let any answer arrive, so the rename shows
  // at once and does not wait for the service.
  EXPECT_EQ(view.state.collections.front().title, "Beaches");
  close_collection_dialog(view);
  EXPECT_EQ(view.collection_name_input.text(), "Beaches");  // kept until the next open

  ASSERT_TRUE(root.settle());
  // Counted after the pending work has settled, so late requests are included. The single create
  // is "  Trips "; the Enter without a dialog sent none, and the rename does not go to this path.
  const std::vector<std::string> paths = root.request_paths();
  EXPECT_EQ(std::count(paths.begin(), paths.end(), "/api/v2/collections.json"), 1)
      << "the one create";
}

// signing_in is set within the first call, before any answer arrives. The two calls that follow
// find it set and return, so three submits lead to one request.
TEST(RootOperations, SignInIsIgnoredWhileOneIsPending) {
  OpsRoot root;
  Lumora& view = root.view();
  view.email_input.set_text(testing::account_email);
  view.password_input.set_text(testing::account_password);
  submit_sign_in(view);
  EXPECT_TRUE(view.state.signing_in);
  submit_sign_in(view);
  submit_sign_in(view);
  ASSERT_TRUE(root.settle());
  const std::vector<std::string> paths = root.request_paths();
  EXPECT_EQ(std::count(paths.begin(), paths.end(), "/api/v1/users/sign_in"), 1);
  EXPECT_TRUE(view.state.signed_in);
  // A successful sign-in also puts the token in the store, which is where a later start finds it.
  EXPECT_TRUE(view.token_store->load().has_value());
}

// Fills the inputs, the token store and the scroll position first, so that each check after
// log_out sees a real change and not a default value.
TEST(RootOperations, LogOutEmptiesTheInputsAndForgetsTheToken) {
  OpsRoot root;
  Lumora& view = root.view();
  ASSERT_TRUE(view.token_store->save("stored-token").has_value());
  view.state.signed_in = true;
  view.state.token = "stored-token";
  view.state.list_generation = 3;
  // Both counters start equal, so the scroll offset going from -400 to 0 cannot come from a
  // difference left over by the setup.
  view.seen_list_generation = 3;
  view.grid_scroll_handle.set_offset({0, -400});
  view.email_input.set_text(testing::account_email);
  view.password_input.set_text("secret");
  view.search_input.set_text("sea");
  view.collection_name_input.set_text("Trips");
  view.collection_dialog = CollectionDialog{};

  log_out(view);
  EXPECT_EQ(view.email_input.text(), "");
  EXPECT_EQ(view.password_input.text(), "");
  EXPECT_EQ(view.search_input.text(), "");
  // The collection name is the one input that log_out leaves alone. Closing the dialog keeps its
  // text, and the next open replaces it.
  EXPECT_EQ(view.collection_name_input.text(), "Trips");
  EXPECT_EQ(view.collection_dialog, std::nullopt);
  EXPECT_FALSE(view.state.signed_in);
  EXPECT_EQ(view.state.token, std::nullopt);
  EXPECT_EQ(view.token_store->load(), std::nullopt);
  EXPECT_EQ(view.grid_scroll_handle.offset().y, 0);
  ASSERT_TRUE(root.settle());
  // Signing out is purely local: even after pending work has settled, the service has not been
  // asked for anything.
  EXPECT_TRUE(root.request_paths().empty());
}

// Each Escape undoes one layer. The first closes the dialog, the second the colour menu, the third
// clears the selection and closes the bulk menu with it, and the fourth finds nothing to do.
TEST(RootOperations, EscapeClosesTheDialogThenTheMenusThenTheSelection) {
  OpsRoot root;
  // The key press travels through the registered actions, so this has to come before the first
  // press_keys.
  root.register_actions();
  Lumora& view = root.view();
  view.state.signed_in = true;
  view.state.items = {photo(4), photo(5)};
  view.state.selection = {4, 5};
  view.collection_dialog = CollectionDialog{};
  view.color_menu_open = true;
  view.bulk_collections_menu_open = true;

  root.window.press_keys("escape");
  EXPECT_EQ(view.collection_dialog, std::nullopt);
  EXPECT_TRUE(view.color_menu_open);

  // The text input's own Escape reaches the root like the key.
  view.search_input.focus(root.window);
  root.window.dispatch_action(uikit::input::Escape{});
  EXPECT_FALSE(view.color_menu_open);
  EXPECT_TRUE(view.bulk_collections_menu_open);  // not a menu Escape closes by itself
  EXPECT_EQ(view.state.selection.size(), 2u);

  root.window.press_keys("escape");
  EXPECT_TRUE(view.state.selection.empty());
  EXPECT_FALSE(view.bulk_collections_menu_open);

  // Nothing open, no photo, no selection: not even a re-render.
  root.window.frame();
  // The frame just before has cleared the dirty mark, so a window that is still clean proves that
  // this press changed nothing.
  root.window.press_keys("escape");
  EXPECT_FALSE(root.window.dirty());

  // With both a photo and a selection present, the photo goes first and photo 4 stays selected for
  // the next Escape.
  view.state.opened_item = photo(5);
  view.state.selection = {4};
  root.window.press_keys("escape");
  EXPECT_EQ(view.state.opened_item, std::nullopt);
  EXPECT_EQ(view.state.selection, (std::set<std::uint64_t>{4}));
}

TEST(RootOperations, FocusSearchOnlyWhenSignedInWithNoPhotoOpen) {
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
    OpsRoot root;
    Lumora& view = root.view();
    view.state.signed_in = row.signed_in;
    if (row.photo_open) view.state.opened_item = photo(3);
    focus_search_input(view);
    EXPECT_EQ(view.search_input.is_focused(root.window), row.focused);
    // Focus is in exactly one of two places. When the request is refused it must be on the root's
    // handle, not lost, so that keys still reach the root.
    EXPECT_EQ(root.window.is_focused(view.focus_handle), !row.focused);
  }
}

TEST(RootOperations, ClipboardTexts) {
  OpsRoot root;
  Lumora& view = root.view();
  // Keeps the clipboard texts as a list in the order written, so one comparison at the end covers
  // the three copies.
  testing::RecordingPlatform& platform = root.app.recording_platform;
  Item first = photo(3);
  first.author = Author{.name = "Ann"};
  Item second = photo(4);

  // An empty list must neither overwrite what the user has on the clipboard nor claim in a toast
  // that something was copied.
  copy_credits_to_clipboard(view, {}, platform);
  EXPECT_TRUE(platform.clipboard.empty());
  EXPECT_TRUE(view.toasts.empty());

  // Each channel becomes two upper-case hex digits: 0 gives 00, 171 is 10 * 16 + 11 and gives AB,
  // 255 gives FF. The zero shows that the padding is kept.
  copy_color_to_clipboard(view, PaletteColor{0, 171, 255}, platform);
  copy_credit_to_clipboard(view, first, platform);
  copy_credits_to_clipboard(view, {first, second}, platform);
  // The expected lines come from the same formatting functions the app uses. The test therefore
  // fixes how lines are joined, with a newline between and none at the end, and not the wording of
  // a credit.
  const std::string first_line = format_credit_line(item_credit(view.state, first));
  const std::string second_line = format_credit_line(item_credit(view.state, second));
  EXPECT_EQ(platform.clipboard,
            (std::vector<std::string>{"#00ABFF", first_line, first_line + "\n" + second_line}));
  EXPECT_EQ(toast_texts(view),
            (std::vector<std::string>{"#00ABFF copied to clipboard", "Credit copied to clipboard",
                                      "Copied 2 credits to clipboard"}));
}

// Time moves only through advance(), so the delay is exact. Five calls 50 ms apart take the clock
// to 250 ms, and another 250 ms reaches 500 ms after the first call. A timer restarted by each
// call would be due at 700 ms, and the file would still be missing.
TEST(RootOperations, WindowPlacementIsSavedOnceHalfASecondAfterABurst) {
  TempDir dir;
  OpsRoot root;
  Lumora& view = root.view();
  view.settings_path = dir.settings();
  const auto saved = [&] { return load_settings(dir.settings()).window; };

  for (int step = 0; step < 5; ++step) {
    root.shell.bounds_now.origin.x = 100.f + step;
    schedule_window_state_save(view);
    root.executor->advance(50ms);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.settings()));
  // The burst moved the window through x = 100 to 104, yet these bounds are the ones expected in
  // the file. The save reads the placement when the delay ends, not when it was scheduled.
  root.shell.bounds_now = {{300, 200}, {1100, 720}};  // where it is when the time is up
  root.executor->advance(250ms);
  ASSERT_TRUE(std::filesystem::exists(dir.settings()));
  EXPECT_EQ(saved(), (WindowState{300, 200, 1100, 720}));
  EXPECT_FALSE(view.window_save_pending);

  // Removing the file makes a second save visible: if the other four calls had timers of their
  // own, it would reappear within the next two seconds.
  std::filesystem::remove(dir.settings());
  root.executor->advance(2s);
  EXPECT_FALSE(std::filesystem::exists(dir.settings())) << "one save for the burst";

  // The next move schedules the next save.
  root.shell.bounds_now.origin = {320, 210};
  schedule_window_state_save(view);
  root.executor->advance(500ms);
  EXPECT_EQ(saved(), (WindowState{320, 210, 1100, 720}));

  // Maximised or full screen: nothing is recorded while it lasts.
  std::filesystem::remove(dir.settings());
  root.shell.maximized = true;
  root.shell.bounds_now = {{0, 0}, {1920, 1080}};
  schedule_window_state_save(view);
  root.executor->advance(2s);
  EXPECT_FALSE(std::filesystem::exists(dir.settings()));
  // The flag is cleared even though nothing was written. If it stayed set, later moves would be
  // taken for part of the same burst and never be saved.
  EXPECT_FALSE(view.window_save_pending);

  // Closing writes the bounds as they are, maximised or not.
  save_window_bounds(view);
  EXPECT_EQ(saved(), (WindowState{0, 0, 1920, 1080}));
}

// The delay can outlast the view. The root is destroyed while the save is still due, and when the
// time comes the task has to notice that and leave without touching the view or writing a file.
TEST(RootOperations, TheDelayedSaveFindsTheViewGone) {
  TempDir dir;
  OpsRoot root;
  root.view().settings_path = dir.settings();
  schedule_window_state_save(root.view());
  // Drops the root view itself while the executor lives on, so the scheduled task still gets its
  // turn.
  root.root.reset();
  root.executor->advance(1s);
  EXPECT_FALSE(std::filesystem::exists(dir.settings()));
}

}  // namespace
}  // namespace lumora::app
