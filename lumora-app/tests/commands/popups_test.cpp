// The one rule for closing popups, as every message that touches them applies it, and the
// Escape cascade: the dialog, then the menus Escape can see, then the selection, then the
// opened photo.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>

#include "lumora/core/state/operations.hpp"
#include "shell/commands_fixture.hpp"

namespace lumora::app {
namespace {

using testing::CommandView;
using testing::photo;

// A snapshot of which popups are open, so that a test compares all five in one check. The tests
// fill it by position in the order colour, bulk, recent, collections, dialog; all fields are bool,
// so a changed order would still compile and silently give the rows another meaning.
struct Open {
  bool color = false;
  bool bulk = false;
  bool recent = false;
  bool collect = false;  // the item view's collections menu
  bool dialog = false;
  bool operator==(const Open&) const = default;
};

// GoogleTest finds this through the namespace of its argument, so it must stay in the same
// namespace as the struct. A failed row then prints the flags by name.
void PrintTo(const Open& open, std::ostream* out) {
  *out << "{color " << open.color << ", bulk " << open.bulk << ", recent " << open.recent
       << ", collect " << open.collect << ", dialog " << open.dialog << "}";
}

// The dialog is reduced to present or absent, so what it contains plays no part in the comparison.
Open open_of(const Popups& popups) {
  return {popups.color_menu_open, popups.bulk_collections_menu_open, popups.recent_menu_open,
          popups.collections_menu_open, popups.collection_dialog.has_value()};
}

// Writes all five states, closed ones too, so nothing a row's setup left open can leak into the
// result. The context menu's item is not among them and keeps the value the setup gave it, which
// the row for the context menu depends on.
void set_open(Popups& popups, Open open) {
  popups.color_menu_open = open.color;
  popups.bulk_collections_menu_open = open.bulk;
  popups.recent_menu_open = open.recent;
  popups.collections_menu_open = open.collect;
  if (open.dialog) {
    popups.collection_dialog = CollectionDialog{};
  } else {
    popups.collection_dialog.reset();
  }
}

// The answer to the first page of the feed, as the service gives it.
msg::RequestAnswered first_page_answer(AppState& state) {
  // Starts a real load on the state and copies its request, append and source into the answer, so
  // that the answer matches the load the state is waiting for. If show_all asked for nothing,
  // at(0) throws and the test fails here.
  const Effects load = show_all(state);
  const auto& request = std::get<LoadItems>(load.effects.at(0));
  return msg::RequestAnswered{ItemsLoaded{.result = ItemsPage{.items = testing::photos(1, 30)},
                                          .request = request.request,
                                          .append = request.append,
                                          .source = request.source}};
}

TEST(ClosingPopups, WhatEachMessageCloses) {
  // The four outcomes the rows share. In dropdowns_closed the colour and bulk menus go while the
  // recent searches and the photo's collections stay; search_closed closes the recent searches as
  // well.
  constexpr Open menus{true, true, true, true, false};
  constexpr Open menus_and_dialog{true, true, true, true, true};
  constexpr Open dropdowns_closed{false, false, true, true, false};
  constexpr Open search_closed{false, false, false, true, false};
  const auto nothing = [](CommandView&) {};
  // Setup prepares the state and message then builds from it. Both are functions because the view
  // they work on is made anew for each row.
  struct Row {
    const char* name;
    std::function<void(CommandView&)> setup;
    std::function<Msg(CommandView&)> message;
    Open before;
    Open after;
  };
  const Row rows[] = {
      // A search closes the dropdowns and the recent searches.
      {"a submitted search", nothing, [](CommandView&) -> Msg { return msg::SubmitSearch{}; },
       menus, search_closed},
      {"a recent search chosen", nothing,
       [](CommandView&) -> Msg { return msg::SearchRecent{"sea"}; }, menus, search_closed},
      {"a saved search applied",
       [](CommandView& c) {
         // The message picks a saved search by its index, 0, so the list needs an entry there.
         c.view().core.settings.saved_searches = {SavedSearch{.query = "sea"}};
       },
       [](CommandView&) -> Msg { return msg::ApplySavedSearch{0}; }, menus, search_closed},
      // Every other state operation closes the two dropdowns.
      {"a tag searched", nothing, [](CommandView&) -> Msg { return msg::SearchTag{"sea"}; }, menus,
       dropdowns_closed},
      {"more like this",
       [](CommandView& c) {
         Item tagged = photo(3);
         tagged.description = "sea sky";
         c.state().opened_item = tagged;
       },
       [](CommandView&) -> Msg { return msg::ShowMoreLikeThis{}; }, menus, dropdowns_closed},
      {"a colour chosen", nothing, [](CommandView&) -> Msg { return msg::ChooseColor{"#ff0000"}; },
       menus, dropdowns_closed},
      {"an aspect chosen", nothing,
       [](CommandView&) -> Msg { return msg::ChooseAspect{Aspect::Square}; }, menus,
       dropdowns_closed},
      {"a sidebar list", nothing, [](CommandView&) -> Msg { return msg::ShowFavorites{}; }, menus,
       dropdowns_closed},
      {"a card opened", [](CommandView& c) { c.state().items = testing::photos(1, 3); },
       [](CommandView&) -> Msg { return msg::ClickCard{.item_id = 2}; }, menus, dropdowns_closed},
      {"a step to the next photo",
       [](CommandView& c) {
         // A step to the right needs a neighbour in the list: from photo 1 of 1 to 3 it goes to
         // photo 2.
         c.state().items = testing::photos(1, 3);
         c.state().opened_item = photo(1);
       },
       [](CommandView&) -> Msg { return msg::PressArrowKey{.right = true}; }, menus,
       dropdowns_closed},
      {"the photo made a favourite", nothing,
       [](CommandView&) -> Msg { return msg::ToggleFavorite{.photo_id = 3}; }, menus,
       dropdowns_closed},
      {"the context menu's favourite toggle",
       [](CommandView& c) { c.view().popups.context_menu_item = photo(3); },
       [](CommandView&) -> Msg { return msg::RunContextCommand{ContextCommand::ToggleFavorite}; },
       menus, dropdowns_closed},
      {"a sign-in submitted", nothing, [](CommandView&) -> Msg { return msg::SubmitSignIn{}; },
       menus, dropdowns_closed},
      {"a log-out, which also ends the dialog", nothing,
       [](CommandView&) -> Msg { return msg::LogOut{}; }, menus_and_dialog, dropdowns_closed},
      {"the dialog submitted", nothing,
       [](CommandView&) -> Msg { return msg::SubmitCollectionDialog{}; }, menus_and_dialog,
       dropdowns_closed},
      // Leaving the photo also closes its collections menu.
      {"the back button",
       [](CommandView& c) { c.state().opened_item = photo(3); },
       [](CommandView&) -> Msg { return msg::CloseItem{}; },
       menus,
       {false, false, true, false, false}},
      // The dialog's own close leaves the menus.
      {"the dialog closed", nothing,
       [](CommandView&) -> Msg { return msg::CloseCollectionDialog{}; }, menus_and_dialog, menus},
      // An answer of the service is not the user's doing: what is open stays open.
      {"a page answered", nothing,
       [](CommandView& c) -> Msg { return first_page_answer(c.state()); }, menus, menus},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CommandView c;
    c.state().signed_in = true;
    row.setup(c);
    // Built after the setup, because the row with a page answer begins a load on this same state.
    const Msg message = row.message(c);
    // The popups are opened last, so whatever differs between before and after was done by the
    // update alone.
    set_open(c.view().popups, row.before);
    (void)c.t.update(message);
    EXPECT_EQ(open_of(c.view().popups), row.after);
  }
}

// The menus are independent of one another: opening one neither opens another nor asks for any
// step, and its own close message leaves everything shut.
TEST(ClosingPopups, EachMenuHasItsOwnToggleAndClose) {
  struct Row {
    const char* name;
    Msg toggle;
    Msg close;
    // A pointer to the member lets one loop read and set a different flag for each row.
    bool Popups::*flag;
  };
  // The recent searches are opened by pressing the search box, which takes the place of a toggle
  // in the last row.
  const Row rows[] = {
      {"colour filter", msg::ToggleColorMenu{}, msg::CloseColorMenu{}, &Popups::color_menu_open},
      {"bulk bar's collections", msg::ToggleBulkCollectionsMenu{}, msg::CloseBulkCollectionsMenu{},
       &Popups::bulk_collections_menu_open},
      {"photo's collections", msg::ToggleItemCollectionsMenu{}, msg::CloseItemCollectionsMenu{},
       &Popups::collections_menu_open},
      {"recent searches", msg::PressSearchBox{}, msg::CloseRecentMenu{}, &Popups::recent_menu_open},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CommandView c;
    Popups& popups = c.view().popups;
    EXPECT_TRUE(c.t.update(row.toggle).empty());
    EXPECT_TRUE(popups.*row.flag);
    // The expected value is a fresh set of popups with this one flag raised, so an extra menu
    // opening by accident fails the row.
    EXPECT_EQ(open_of(popups), [&] {
      Popups only;
      only.*row.flag = true;
      return open_of(only);
    }()) << "no other popup opens";
    EXPECT_TRUE(c.t.update(row.close).empty());
    EXPECT_EQ(open_of(popups), Open{});
  }
}

// One view is taken through the whole cascade, so each step starts from what the one before left.
// The dialog, two menus and a selection are open at once to show that a single Escape removes one
// layer.
TEST(Escape, ClosesTheDialogThenTheMenusThenTheSelectionThenThePhoto) {
  CommandView c;
  Lumora& view = c.view();
  AppState& state = c.state();
  state.signed_in = true;
  state.items = testing::photos(4, 5);
  state.selection = {4, 5};
  view.popups.collection_dialog = CollectionDialog{};
  view.popups.color_menu_open = true;
  view.popups.bulk_collections_menu_open = true;

  EXPECT_EQ(c.t.update(msg::Dismiss{}), testing::effects_of(step::Focus{FocusTarget::Root}))
      << "the dialog hands the keyboard back";
  EXPECT_EQ(view.popups.collection_dialog, std::nullopt);
  // The colour menu was open beneath the dialog and must survive the first Escape.
  EXPECT_TRUE(view.popups.color_menu_open);

  EXPECT_TRUE(c.t.update(msg::Dismiss{}).empty());
  EXPECT_FALSE(view.popups.color_menu_open);
  EXPECT_TRUE(view.popups.bulk_collections_menu_open) << "not a menu Escape closes by itself";
  // Two photos are still selected although a menu closed in this step.
  EXPECT_EQ(state.selection.size(), 2u);

  (void)c.t.update(msg::Dismiss{});
  EXPECT_TRUE(state.selection.empty());
  // The bulk collections menu goes together with the selection it acts on, not in a step of its
  // own.
  EXPECT_FALSE(view.popups.bulk_collections_menu_open);

  // Nothing open, no photo, no selection: nothing changes, nothing is asked.
  const AppState before = state;
  EXPECT_TRUE(c.t.update(msg::Dismiss{}).empty());
  EXPECT_EQ(state, before);

  // The photo closes; the selection behind it stays.
  state.opened_item = photo(5);
  // The photo, its collections menu and a selection are now all present, and two Escapes follow:
  // the first takes the menu, the second the photo.
  state.selection = {4};
  view.popups.collections_menu_open = true;
  (void)c.t.update(msg::Dismiss{});
  EXPECT_EQ(state.opened_item, photo(5)) << "the photo's menu went first";
  EXPECT_FALSE(view.popups.collections_menu_open);
  (void)c.t.update(msg::Dismiss{});
  EXPECT_EQ(state.opened_item, std::nullopt);
  // With a photo open, the selection is not in line before it: photo 4 is still selected after
  // both steps.
  EXPECT_EQ(state.selection, (std::set<std::uint64_t>{4}));
}

TEST(Escape, EachMenuItCanSeeIsOneStep) {
  // The bulk bar's collections menu has no row here because Escape does not close it by itself, as
  // the test above shows.
  struct Row {
    const char* name;
    bool Popups::*flag;
  };
  const Row rows[] = {{"colour filter", &Popups::color_menu_open},
                      {"photo's collections", &Popups::collections_menu_open},
                      {"recent searches", &Popups::recent_menu_open}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CommandView c;
    // The selection is what the cascade would take next. Had Escape gone on after closing the
    // menu, the count would be 0 and not 1.
    c.state().selection = {4};
    c.view().popups.*row.flag = true;
    EXPECT_TRUE(c.t.update(msg::Dismiss{}).empty());
    EXPECT_FALSE(c.view().popups.*row.flag);
    EXPECT_EQ(c.state().selection.size(), 1u) << "the menu was the whole step";
  }
}

}  // namespace
}  // namespace lumora::app
