/*
 * Checks the functions that apply a user's action to an AppState: selecting, favourites,
 * collections and photo credits. An editing function changes the state at once and returns Effects
 * that describe the requests to send, and nothing is sent here. Most tests therefore compare two
 * things after a call, the returned Effects and the fields of the state. A call that has nothing
 * to do returns empty Effects, so a repeated action causes no second request. The items of
 * browsing_state are numbered from 1, which makes the ids in the tables positions in the grid as
 * well.
 */
#include "lumora/core/state/library.hpp"

#include <gtest/gtest.h>

#include "lumora/core/state/id_list.hpp"
#include "lumora/core/state/selection.hpp"
#include "state_fixtures.hpp"
#include "test_support/state_printers.hpp"

namespace lumora {
namespace {

using namespace lumora::testing;
using Ids = std::vector<std::uint64_t>;
using IdSet = std::set<std::uint64_t>;

// Wraps edits, in the given order, into otherwise default Effects. Comparing with the result thus
// also shows that no message or token came along.
Effects edits(std::vector<LibraryEdit> list) {
  Effects effects;
  // The list was passed by value, so its elements can be moved out.
  for (LibraryEdit& edit : list) effects.effects.emplace_back(std::move(edit));
  return effects;
}

// The anchor is the item from which a later shift-click measures its range.
TEST(Selection, CtrlClickTogglesAndMovesTheAnchor) {
  AppState state = browsing_state(5);
  (void)select_item(state, 2);
  (void)select_item(state, 4);
  EXPECT_EQ(state.selection, (IdSet{2, 4}));
  EXPECT_EQ(state.range_anchor, 4u);
  (void)select_item(state, 2);
  // The second click on 2 takes it out again and leaves 4 alone.
  EXPECT_EQ(state.selection, (IdSet{4}));
  EXPECT_EQ(state.range_anchor, 2u);  // also when it unselects
  // Whole items are returned for the selected ids, not the ids themselves.
  EXPECT_EQ(selected_items(state), std::vector<Item>{make_item(4)});
  (void)clear_selection(state);
  EXPECT_TRUE(state.selection.empty());
  EXPECT_FALSE(state.range_anchor);
}

// A range includes both ends, may run in either direction and is added to what was selected
// before. The anchor itself stays where it was.
TEST(Selection, ShiftClickSelectsFromTheAnchorOrTheFirstItem) {
  struct Row {
    const char* name;
    std::optional<std::uint64_t> anchor;
    IdSet selected_before;
    std::uint64_t clicked;
    IdSet selected_after;
  };
  // With anchor 2 and a click on 4, the ids 2, 3 and 4 join the earlier 2, 5 and 6. Anchor 99 is
  // not in the grid, so the range starts at the first item, as it does without an anchor. A click
  // on 42, which is not listed either, selects nothing new.
  const Row rows[] = {
      {"no anchor", std::nullopt, {}, 3, {1, 2, 3}},
      {"anchor no longer listed", 99, {}, 3, {1, 2, 3}},
      {"anchor after the click", 5, {5}, 3, {3, 4, 5}},
      {"anchor before the click, earlier range kept", 2, {2, 5, 6}, 4, {2, 3, 4, 5, 6}},
      {"clicked id not listed", 2, {2}, 42, {2}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AppState state = browsing_state(6);
    state.range_anchor = row.anchor;
    state.selection = row.selected_before;
    // Selecting is purely local, so it asks for no request.
    EXPECT_EQ(select_range(state, row.clicked), Effects{});
    EXPECT_EQ(state.selection, row.selected_after);
    EXPECT_EQ(state.range_anchor, row.anchor);
  }
}

// From anchor 3, the click on 5 adds 3 to 5 and the click on 1 adds 1 to 3, which together make 1
// to 5.
TEST(Selection, ConsecutiveShiftClicksExtendFromTheCtrlClickedItem) {
  AppState state = browsing_state(6);
  (void)select_item(state, 3);
  (void)select_range(state, 5);
  (void)select_range(state, 1);
  EXPECT_EQ(state.selection, (IdSet{1, 2, 3, 4, 5}));
  // This check is needed: had the anchor moved to 5, the range from 5 to 1 would have given the
  // same selection.
  EXPECT_EQ(state.range_anchor, 3u);

  (void)select_all(state);
  EXPECT_EQ(state.selection, (IdSet{1, 2, 3, 4, 5, 6}));
  // With the grid empty but six ids still selected, select_all has to replace the selection.
  // Adding to it would leave ids that are no longer shown.
  state.items.clear();
  (void)select_all(state);
  EXPECT_TRUE(state.selection.empty());
}

TEST(Selection, DragCarriesTheSelectionOnlyFromASelectedCard) {
  AppState state = browsing_state(6);
  state.selection = {5, 2};
  // The result is in ascending order, so the dragged card, 5, does not come first.
  EXPECT_EQ(drag_item_ids(state, 5), (Ids{2, 5}));
  // Card 3 is not selected, so it travels alone and the selection plays no part.
  EXPECT_EQ(drag_item_ids(state, 3), (Ids{3}));
}

// The second identical call finds the id present and returns nothing, and the count rises by one
// only.
TEST(Favorites, AddChangesLocallyAndSendsOneRequest) {
  AppState state = browsing_state();
  // Favourite ids are held as texts, and a new one goes to the end of the list.
  state.favorite_ids = {"7"};
  state.favorites_count = 1;
  // The opened item is the one being added, so its own favourite mark has to follow.
  state.opened_item = make_item(2);
  EXPECT_EQ(add_favorite(state, 2), edits({library_edit::AddFavorite{.item_id = 2}}));
  EXPECT_EQ(add_favorite(state, 2), Effects{});
  EXPECT_EQ(state.favorite_ids, (std::vector<std::string>{"7", "2"}));
  EXPECT_EQ(state.favorites_count, 2u);
  EXPECT_TRUE(state.opened_is_favorite);
  EXPECT_TRUE(is_favorite(state, 2));
}

TEST(Favorites, RemoveChangesLocallyAndDropsFromTheFavoritesGrid) {
  struct Row {
    const char* name;
    ViewMode view;
    std::uint32_t count_before;
    std::uint64_t removed;
    Effects effects;
    std::uint32_t count_after;
    Ids listed_after;
    IdSet selected_after;
  };
  // Only the Favorites view drops the item from the grid, and from the selection with it. A count
  // of 0 stays 0, where subtracting from the unsigned value would wrap round to 4294967295. Item 9
  // is no favourite, so that row changes nothing and sends nothing.
  const Row rows[] = {
      {"in Favorites",
       view::Favorites{},
       3,
       2,
       edits({library_edit::RemoveFavorite{.item_id = 2}}),
       2,
       {1, 3},
       {1}},
      {"in All",
       view::All{},
       3,
       2,
       edits({library_edit::RemoveFavorite{.item_id = 2}}),
       2,
       {1, 2, 3},
       {1, 2}},
      {"count already 0",
       view::All{},
       0,
       2,
       edits({library_edit::RemoveFavorite{.item_id = 2}}),
       0,
       {1, 2, 3},
       {1, 2}},
      {"not a favourite", view::Favorites{}, 3, 9, {}, 3, {1, 2, 3}, {1, 2}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AppState state = browsing_state();
    state.view_mode = row.view;
    state.favorite_ids = {"1", "2", "3"};
    state.favorites_count = row.count_before;
    state.selection = {1, 2};
    state.range_anchor = 2;
    state.opened_item = make_item(2);
    state.opened_is_favorite = true;
    EXPECT_EQ(remove_favorite(state, row.removed), row.effects);
    EXPECT_EQ(state.favorites_count, row.count_after);
    EXPECT_EQ(ids_of(state.items), row.listed_after);
    EXPECT_EQ(state.selection, row.selected_after);
    // This holds even in the row where item 2 has left the grid. A later shift-click then starts
    // from the first item, as for any anchor that is not listed.
    EXPECT_EQ(state.range_anchor, 2u);  // left alone
    // Item 2 is the opened one, so its mark is cleared when 2 is removed and stays when the call
    // is for 9.
    EXPECT_EQ(state.opened_is_favorite, row.removed != 2);
  }
}

// Items already in the wanted state are passed over, so the requests match the real changes.
TEST(Favorites, BulkOperationsFoldOneRequestPerChange) {
  AppState state = browsing_state(4);
  state.view_mode = view::Favorites{};
  state.favorite_ids = {"2"};
  state.favorites_count = 1;
  state.selection = {1, 2, 3};
  // Item 2 is a favourite already, so 1 and 3 are sent and the count goes from 1 to 3.
  EXPECT_EQ(favorite_selection(state), edits({library_edit::AddFavorite{.item_id = 1},
                                              library_edit::AddFavorite{.item_id = 3}}));
  EXPECT_EQ(state.favorites_count, 3u);
  EXPECT_EQ(ids_of(state.items), (Ids{1, 2, 3, 4}));  // adding never changes the list

  // Requests follow the order of the argument, 3 before 1. Item 4 was never a favourite, so it
  // gets no request and stays in the grid.
  EXPECT_EQ(unfavorite_items(state, {3, 4, 1}),
            edits({library_edit::RemoveFavorite{.item_id = 3},
                   library_edit::RemoveFavorite{.item_id = 1}}));
  EXPECT_EQ(state.favorite_ids, (std::vector<std::string>{"2"}));
  EXPECT_EQ(ids_of(state.items), (Ids{2, 4}));
  EXPECT_EQ(state.selection, (IdSet{2}));
}

TEST(IdLists, SplitKeepsEmptyPiecesAndSkipsRepeats) {
  struct Row {
    const char* text;
    std::vector<std::string> pieces;
  };
  // An empty text gives no pieces, not one empty piece. The three empty pieces of ",," count as
  // repeats and become one. Blanks are kept, so " 3" differs from "3".
  const Row rows[] = {
      {"", {}},     {"12,,5", {"12", "", "5"}}, {"1,2,", {"1", "2", ""}}, {"3,3, 3", {"3", " 3"}},
      {",,", {""}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(split_id_list(row.text), row.pieces);
  }
  std::vector<std::string> list = {"1", "2", "1"};
  // Both copies of "1" go in one call. The result tells whether the list changed, which is why
  // adding 2 again gives false.
  EXPECT_TRUE(remove_id_text(list, 1));
  EXPECT_EQ(list, (std::vector<std::string>{"2"}));
  EXPECT_FALSE(add_id_text(list, 2));
}

// items_flat is the member list as comma-separated text. Toggling edits that text and sets
// items_count to match it.
TEST(Collections, ToggleEditsItemsFlatAndCount) {
  struct Row {
    const char* name;
    std::string flat;
    std::uint64_t item;
    Effects effects;
    std::string flat_after;
    std::uint32_t count_after;
  };
  // Appending 7 to "12,,5" gives four pieces, since the empty one is kept and counted. Removing 12
  // leaves ",5", which is two pieces. An empty collection gets "7" without a leading comma.
  const Row rows[] = {
      {"append after an empty piece", "12,,5", 7,
       edits({library_edit::AddToCollection{.collection_id = 4, .item_id = 7}}), "12,,5,7", 4},
      {"remove a member", "12,,5", 12,
       edits({library_edit::RemoveFromCollection{.collection_id = 4, .item_id = 12}}), ",5", 2},
      {"into an empty collection", "", 7,
       edits({library_edit::AddToCollection{.collection_id = 4, .item_id = 7}}), "7", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AppState state = browsing_state();
    state.view_mode = view::Collection{.id = 4};
    // The count starts at 99, which fits none of the texts, so the expected numbers show that it
    // is taken from the pieces and not stepped by one.
    state.collections = {make_collection(4, "Trip", row.flat, 99)};
    EXPECT_EQ(toggle_item_in_collection(state, 4, row.item), row.effects);
    EXPECT_EQ(state.collections[0].items_flat, row.flat_after);
    EXPECT_EQ(state.collections[0].items_count, row.count_after);
    EXPECT_EQ(state.items.size(), 3u);  // the grid is not touched
  }
  AppState state = browsing_state();
  EXPECT_EQ(toggle_item_in_collection(state, 4, 1), Effects{});  // unknown collection
}

// Photo 2 is a member already, so only 1 and 3 are sent. They go behind it in the order given.
TEST(Collections, DroppedPhotosAreAddedOnlyWhenNotMembers) {
  AppState state = browsing_state(4);
  state.collections = {make_collection(4, "Trip", "2", 1)};
  EXPECT_EQ(add_items_to_collection(state, 4, {1, 2, 3}),
            edits({library_edit::AddToCollection{.collection_id = 4, .item_id = 1},
                   library_edit::AddToCollection{.collection_id = 4, .item_id = 3}}));
  EXPECT_EQ(state.collections[0].items_flat, "2,1,3");
  EXPECT_EQ(state.collections[0].items_count, 3u);
  EXPECT_TRUE(collection_contains_item(state, 4, 3));
  // Asking about a collection that does not exist gives false.
  EXPECT_FALSE(collection_contains_item(state, 5, 3));
}

// Photo 2 is a member and 3 is not, so one request goes out in every row. The grid and the
// selection change only when the collection being edited is the one on screen.
TEST(Collections, RemovingSendsOnlyForMembersButClearsTheShownCollection) {
  struct Row {
    const char* name;
    ViewMode view;
    Ids listed_after;
    IdSet selected_after;
  };
  // In the first row both 2 and 3 leave the grid, although only 2 was a member.
  const Row rows[] = {
      {"that collection shown", view::Collection{.id = 4}, {1, 4}, {}},
      {"another collection shown", view::Collection{.id = 5}, {1, 2, 3, 4}, {2, 3}},
      {"All shown", view::All{}, {1, 2, 3, 4}, {2, 3}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AppState state = browsing_state(4);
    state.view_mode = row.view;
    state.collections = {make_collection(4, "Trip", "2", 1), make_collection(5, "Other", "", 0)};
    state.selection = {2, 3};
    state.range_anchor = 3;
    EXPECT_EQ(remove_selection_from_collection(state, 4),
              edits({library_edit::RemoveFromCollection{.collection_id = 4, .item_id = 2}}));
    EXPECT_EQ(state.collections[0].items_flat, "");
    EXPECT_EQ(state.collections[0].items_count, 0u);
    EXPECT_EQ(ids_of(state.items), row.listed_after);
    EXPECT_EQ(state.selection, row.selected_after);
    // The anchor goes together with the selection, and stays set where the selection is kept.
    EXPECT_EQ(state.range_anchor.has_value(), !row.selected_after.empty());
  }
}

// The typed text is trimmed before it is compared with the title, so " Trip " counts as no change.
TEST(Collections, RenameTrimsAndSkipsNonChanges) {
  struct Row {
    const char* name;
    std::uint64_t id;
    const char* typed;
    Effects effects;
    const char* title_after;
  };
  const Row rows[] = {
      {"blanks around", 4, "  Holidays \t",
       edits({library_edit::RenameCollection{.title = "Holidays", .id = 4}}), "Holidays"},
      {"same title", 4, "Trip", {}, "Trip"},
      {"same title with blanks", 4, " Trip ", {}, "Trip"},
      {"blanks only", 4, "   ", {}, "Trip"},
      {"unknown collection", 9, "Holidays", {}, "Trip"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AppState state = browsing_state();
    state.collections = {make_collection(4, "Trip", "", 0)};
    // The new title is in place as soon as the call returns, without waiting for an answer.
    EXPECT_EQ(rename_collection(state, row.id, row.typed), row.effects);
    EXPECT_EQ(state.collections[0].title, row.title_after);
  }
}

// The whole state is compared with a copy taken beforehand, so no collection may appear in the
// list yet.
TEST(Collections, CreateSendsTheTrimmedNameAndChangesNothingLocally) {
  AppState state = browsing_state();
  const AppState before = state;
  EXPECT_EQ(create_collection(state, "  Birds "),
            Effects{.effects = {CollectionsEdit{collections_edit::Create{.title = "Birds"}}}});
  EXPECT_EQ(create_collection(state, " \n "), Effects{});
  EXPECT_EQ(state, before);
}

// The view changes even from Favorites or Downloads, where the deleted collection was not on
// screen.
TEST(Collections, DeleteShowsTheAllFeedFromAnyView) {
  const ViewMode views[] = {view::Collection{.id = 4}, view::Favorites{}, view::Downloads{}};
  for (const ViewMode& view : views) {
    // The views have no names in this table, so the position in the variant marks a failure.
    SCOPED_TRACE(view.index());
    AppState state = browsing_state();
    state.view_mode = view;
    state.collections = {make_collection(4, "Trip", "1", 1)};
    // The delete request comes first and the load of the All feed second. Until that load is
    // answered the grid is empty and loading is set.
    EXPECT_EQ(delete_collection(state, 4),
              (Effects{.effects = {CollectionsEdit{collections_edit::Delete{.id = 4}},
                                   LoadItems{.source = source::All{}, .request = 6}}}));
    EXPECT_EQ(state.view_mode, ViewMode{view::All{}});
    EXPECT_TRUE(state.items.empty());
    EXPECT_TRUE(state.loading);
    EXPECT_EQ(state.collections.size(), 1u);  // until the answer's list replaces it
  }
}

// An item carries only the id of its source. The name in its credit is found through
// state.sources.
TEST(Credit, UsesTheSourceOfTheSourcesList) {
  AppState state = browsing_state();
  state.sources = {make_source(9, "Site")};
  Item item = make_item(1);
  item.source_id = 9;
  EXPECT_EQ(find_item_source(state, item), make_source(9, "Site"));
  EXPECT_EQ(item_credit(state, item).source, "Site");
  item.source_id = 10;
  // Source 10 is not in the list, so the lookup gives no value rather than some other source.
  EXPECT_EQ(find_item_source(state, item), std::nullopt);
}

}  // namespace
}  // namespace lumora
