/*
 * Checks the operations that change an AppState in place and return the Effects still to be
 * carried out, such as LoadItems or SignIn. Tests start mostly from browsing_state, whose
 * request_counter is 5 and list_generation 7, run an operation, then compare both the returned
 * effects and the state left behind. Many are tables of rows run against a new state each, so rows
 * can't influence one another. The two ListingAddress tests instead keep one state through several
 * steps and feed each request's answer back through apply_api_event, since the address stored by
 * one step is the input of the next. Operations in the Downloads view work on the ledger copy held
 * in the state and ask for no list.
 */
#include "lumora/core/state/operations.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "lumora/core/records/item_helpers.hpp"
#include "lumora/core/state/library.hpp"
#include "lumora/core/state/reducer.hpp"
#include "lumora/core/state/selection.hpp"
#include "state_fixtures.hpp"
#include "test_support/state_printers.hpp"

namespace lumora {
namespace {

using namespace lumora::testing;

using Operation = std::function<Effects(AppState&)>;

// The append flag is left at its default here; the next-page test spells out its LoadItems because
// it needs append = true. Comparing whole Effects values also catches an operation that asks for
// something extra.
Effects fresh(ItemsSource source, std::uint64_t request) {
  return Effects{.effects = {LoadItems{.source = std::move(source), .request = request}}};
}

// Goes through put_param, which hands back the updated parameters, so the expected value is built
// key by key with the library's own helper. An empty list gives an empty QueryParams, the "sends
// nothing" case.
QueryParams params(std::initializer_list<std::pair<const char*, const char*>> pairs) {
  QueryParams built;
  for (const auto& [key, value] : pairs) built = put_param(std::move(built), key, value);
  return built;
}

// Each operation must replace the state completely: it starts at request_counter 5 and must end at
// 1, the first number of a new count. A token gives two loads and leaves signing_in set, while
// init_state counts as signed in without a token, asks for the bootstrap alone and sets loading.
TEST(Constructors, AskForTheFeedAndTheLibraryOnlyWithAToken) {
  AppState signed_in;
  signed_in.token = "stored";
  signed_in.signed_in = true;
  signed_in.signing_in = true;
  signed_in.request_counter = 1;
  AppState browsing;
  browsing.signed_in = true;
  browsing.loading = true;
  browsing.request_counter = 1;
  struct Row {
    const char* name;
    Operation operation;
    Effects effects;
    AppState state;
  };
  const Row rows[] = {
      {"stored token",
       [](AppState& s) { return sign_in_with_token(s, "stored"); },
       {.effects = {LoadBootstrap{.request = 1}, LoadUserData{}}},
       signed_in},
      {"no token", [](AppState& s) { return sign_in_with_token(s, std::nullopt); }, {}, AppState{}},
      {"browsing without an account",
       [](AppState& s) { return init_state(s); },
       {.effects = {LoadBootstrap{.request = 1}}},
       browsing},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Whatever came before is gone, the ledger copy included.
    AppState state = browsing_state();
    state.ledger_entries = LedgerEntries{make_entry(make_item(9))};
    state.selection = {1};
    EXPECT_EQ(row.operation(state), row.effects);
    EXPECT_EQ(state, row.state);
  }
}

// Unlike the constructors above, signing out carries two things over: the ledger copy, and the
// session number, which goes from 4 to 5 instead of back to its default. The favourites must go,
// as they belong to the account.
TEST(SignOut, ReturnsToTheDefaultsButKeepsTheLedgerCopyAndStartsASession) {
  AppState state = browsing_state();
  state.ledger_entries = LedgerEntries{make_entry(make_item(9))};
  state.favorite_ids = {"1"};
  state.session = 4;
  EXPECT_EQ(sign_out_state(state), Effects{.clear_token = true});
  // Built from a default AppState, so a field that sign_out_state forgets to reset makes the
  // comparison fail without being named here.
  AppState expected;
  expected.ledger_entries = LedgerEntries{make_entry(make_item(9))};
  expected.session = 5;
  EXPECT_EQ(state, expected);
  // The email and password are passed on with their surrounding spaces; begin_sign_in does no
  // trimming.
  EXPECT_EQ(begin_sign_in(state, " me@example.org ", " pw "),
            (Effects{.effects = {SignIn{.email = " me@example.org ", .password = " pw "}}}));
  EXPECT_TRUE(state.signing_in);
}

// Both numbers start at 5 and 7. Opening another list or searching gives 6 and 8; reloading the
// current address with a changed filter gives 6 and 7; filtering the ledger copy locally gives 5
// and 8; a next page and work on single items leave 5 and 7. show_downloads raises the request
// number too, although it asks for nothing. Signing out puts both back to 0.
TEST(Operations, RaiseTheRequestNumberAndTheListGenerationByTheirRules) {
  struct Row {
    const char* name;
    // Functions that take nothing but the state, such as show_all, are stored directly; the others
    // are wrapped in a lambda that fixes their remaining arguments.
    Operation operation;
    std::uint64_t request_counter;
    std::uint64_t list_generation;
  };
  const Row rows[] = {
      {"show_all", show_all, 6, 8},
      {"show_favorites", show_favorites, 6, 8},
      {"show_collection", [](AppState& s) { return show_collection(s, 4); }, 6, 8},
      {"show_source", [](AppState& s) { return show_source(s, "Site", std::nullopt, 3); }, 6, 8},
      {"show_downloads", show_downloads, 6, 8},
      {"start_search", [](AppState& s) { return start_search(s, "cats", std::nullopt); }, 6, 8},
      {"search text", [](AppState& s) { return set_search_text(s, "cats"); }, 6, 8},
      {"saved search",
       [](AppState& s) { return search_with_filters(s, "cats", 3, "red", Aspect::Square); }, 6, 8},
      {"downloads search",
       [](AppState& s) {
         // The view is set by hand because show_downloads would raise both numbers itself, and the
         // row could then no longer show what the search text alone does.
         s.view_mode = view::Downloads{};
         s.listing_url.reset();
         return set_search_text(s, "cats");
       },
       5, 8},
      {"delete_collection", [](AppState& s) { return delete_collection(s, 4); }, 6, 8},
      {"colour", [](AppState& s) { return set_color_filter(s, "blue"); }, 6, 7},
      {"downloads colour",
       [](AppState& s) {
         s.view_mode = view::Downloads{};
         return set_color_filter(s, "blue");
       },
       5, 8},
      {"downloads aspect",
       [](AppState& s) {
         s.view_mode = view::Downloads{};
         return set_aspect_filter(s, Aspect::Portrait);
       },
       5, 8},
      {"aspect", [](AppState& s) { return set_aspect_filter(s, Aspect::Portrait); }, 6, 7},
      {"shuffle", toggle_shuffle, 6, 7},
      {"reload_listing", [](AppState& s) { return reload_listing(s, "https://x/list", {}); }, 6, 7},
      {"next page", [](AppState& s) { return load_next_page(s, 100); }, 5, 7},
      {"open_item", [](AppState& s) { return open_item(s, make_item(2)); }, 5, 7},
      {"step", step_to_next_item, 5, 7},
      {"close_item outside Favorites", close_item, 5, 7},
      {"select_item", [](AppState& s) { return select_item(s, 2); }, 5, 7},
      {"add_favorite", [](AppState& s) { return add_favorite(s, 2); }, 5, 7},
      {"toggle membership", [](AppState& s) { return toggle_item_in_collection(s, 4, 2); }, 5, 7},
      {"sign out", sign_out_state, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Thirty items are needed for the next-page row, since load_next_page asks for nothing with
    // 29. The open item gives the step and close rows something to act on, and collection 4 exists
    // for the rows that delete it or toggle an item in it.
    AppState state = browsing_state(30);
    state.opened_item = make_item(1);
    state.collections = {make_collection(4, "Trip", "1,2", 2)};
    const Effects effects = row.operation(state);
    EXPECT_EQ(state.request_counter, row.request_counter);
    EXPECT_EQ(state.list_generation, row.list_generation);
    for (const Effect& effect : effects.effects) {
      // A fresh list carries the raised number, a next page the current one.
      if (const auto* load = std::get_if<LoadItems>(&effect)) {
        EXPECT_EQ(load->request, state.request_counter);
      }
    }
  }
}

// Switching views clears the filters, the search total, the open item, the selection and its
// anchor in all four cases. The difference is the list: the 3 items vanish at once for All and
// Favorites, but stay on show for a collection or a source while loading is set.
TEST(ShowViews, EmptyTheListForAllAndFavoritesButKeepItForCollectionsAndSources) {
  struct Row {
    const char* name;
    Operation operation;
    ViewMode view;
    Effects effects;
    std::size_t items_after;
  };
  const Row rows[] = {
      {"All", show_all, view::All{}, fresh(source::All{}, 6), 0},
      {"Favorites", show_favorites, view::Favorites{}, fresh(source::Favorites{.shuffle = true}, 6),
       0},
      {"Collection", [](AppState& s) { return show_collection(s, 4); }, view::Collection{.id = 4},
       fresh(source::Collection{.id = 4, .shuffle = true}, 6), 3},
      {"Source", [](AppState& s) { return show_source(s, "Site", "https://site", 9); },
       view::Source{.title = "Site", .url = "https://site", .id = 9},
       fresh(source::Filter{.source_id = 9, .shuffle = true}, 6), 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AppState state = browsing_state();
    // Set before the operation to show where it travels: the Favorites, Collection and Filter
    // sources carry shuffle = true, while source::All is expected without it. The source row is
    // requested by its id 9; its url is kept only in the view.
    state.shuffle = true;
    state.opened_item = make_item(1);
    state.color_filter = "red";
    state.aspect_filter = Aspect::Square;
    state.search_total = 40;
    state.selection = {1, 2};
    state.range_anchor = 1;
    EXPECT_EQ(row.operation(state), row.effects);
    EXPECT_EQ(state.view_mode, row.view);
    EXPECT_EQ(state.items.size(), row.items_after);
    EXPECT_TRUE(state.loading);
    EXPECT_FALSE(state.opened_item);
    EXPECT_FALSE(state.color_filter);
    EXPECT_EQ(state.aspect_filter, Aspect::All);
    EXPECT_FALSE(state.search_total);
    EXPECT_TRUE(state.selection.empty());
    EXPECT_FALSE(state.range_anchor);
    EXPECT_EQ(state.listing_url, listing);  // kept until the new page names its own
  }
}

// The stored address loses its colour in every row, and what is sent instead depends on the case.
// Going from red to blue sends the new colour and shuffle; going from red to all colours sends
// shuffle alone; choosing red again, or all colours when none is active, sends no parameters.
TEST(ColorFilter, ReloadsTheListingWithoutColorAndTheCaseParameters) {
  // The fixture's address without its colour. Its page=2 stays, because a colour change does not
  // remove that key.
  const std::string stripped = "https://api.example/api/v2/items.json?page=2";
  struct Row {
    const char* name;
    std::optional<std::string> active;
    std::optional<std::string> chosen;
    std::optional<std::string> filter_after;
    QueryParams sent;
  };
  const Row rows[] = {
      {"all colours with none active", std::nullopt, std::nullopt, std::nullopt, {}},
      {"active colour chosen again", "red", "red", std::nullopt, {}},
      {"all colours while one is active", "red", std::nullopt, std::nullopt,
       params({{"shuffle", "false"}})},
      {"another colour", "red", "blue", "blue", params({{"color", "blue"}, {"shuffle", "false"}})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AppState state = browsing_state();
    state.color_filter = row.active;
    EXPECT_EQ(set_color_filter(state, row.chosen),
              fresh(source::Url{.url = stripped, .params = row.sent}, 6));
    EXPECT_EQ(state.color_filter, row.filter_after);
    // The stripped address is stored right away, before an answer arrives, and the sent parameters
    // are not part of it.
    EXPECT_EQ(state.listing_url, stripped);
    EXPECT_EQ(state.list_generation, 7u);  // the grid is not scrolled
  }
}

// A key that is sent must first leave the stored address, or the request would hold it twice. An
// aspect change sends aspect and shuffle, so both are stripped; toggle_shuffle sends shuffle
// alone, so aspect=Portrait stays in the address. Aspect::All is expressed by leaving the key out.
TEST(AspectAndShuffle, ReloadTheListingWithTheirOwnKeyReplaced) {
  const std::string address =
      "https://api.example/api/v2/items.json?aspect=Portrait&shuffle=false&page=2";
  struct Row {
    const char* name;
    Operation operation;
    std::string url;
    QueryParams sent;
  };
  const Row rows[] = {
      {"square", [](AppState& s) { return set_aspect_filter(s, Aspect::Square); },
       "https://api.example/api/v2/items.json?page=2",
       params({{"aspect", "Square"}, {"shuffle", "false"}})},
      {"all aspects send no aspect", [](AppState& s) { return set_aspect_filter(s, Aspect::All); },
       "https://api.example/api/v2/items.json?page=2", params({{"shuffle", "false"}})},
      {"shuffle on", toggle_shuffle, "https://api.example/api/v2/items.json?aspect=Portrait&page=2",
       params({{"shuffle", "true"}})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AppState state = browsing_state();
    // Replaces the fixture's address with one that already holds both keys, so that each row has
    // something to strip.
    state.listing_url = address;
    EXPECT_EQ(row.operation(state), fresh(source::Url{.url = row.url, .params = row.sent}, 6));
    EXPECT_EQ(state.listing_url, row.url);
  }
}

// Runs a step that asks for a list and answers it with the address it asked for, as the
// service does; the address sent.
std::string ask_and_answer(AppState& state, const Operation& operation) {
  const Effects effects = operation(state);
  // ADD_FAILURE does not stop the function, so it has to return here; with no effects, reading
  // element 0 below would be out of bounds. A single effect of another kind makes std::get throw.
  if (effects.effects.size() != 1) {
    ADD_FAILURE() << "the step asked for " << effects.effects.size() << " things";
    return {};
  }
  const auto& load = std::get<LoadItems>(effects.effects[0]);
  const auto& url = std::get<source::Url>(load.source);
  // The full address as the service would see it: the stored part plus the parameters sent with
  // it. Looking at either half alone would miss a key that appears in both.
  std::string sent = append_query(url.url, url.params);
  // The answer is applied before the next step because load_next_page refuses while a load is
  // running. Request number, append flag and source are copied from the effect, so the answer
  // belongs to the request just made.
  ItemsPage page = make_page(30, 100, 0, sent);
  (void)apply_api_event(state, ItemsLoaded{.result = std::move(page),
                                           .request = load.request,
                                           .append = load.append,
                                           .source = load.source});
  return sent;
}

// The service names the next address from the one it was asked for, so whatever a request
// repeats the next one repeats again.
TEST(ListingAddress, HoldsEachKeyOnceAcrossFilterChanges) {
  // The order matters, as each step works on the address left by the one before. Red is later
  // replaced by Blue and Portrait by Square, so a key that was not stripped would show up twice.
  // The next page comes last, when colour, aspect and shuffle have all been used.
  const std::vector<std::pair<const char*, Operation>> steps = {
      {"colour", [](AppState& s) { return set_color_filter(s, "Red"); }},
      {"aspect", [](AppState& s) { return set_aspect_filter(s, Aspect::Portrait); }},
      {"another colour", [](AppState& s) { return set_color_filter(s, "Blue"); }},
      {"shuffle", toggle_shuffle},
      {"square", [](AppState& s) { return set_aspect_filter(s, Aspect::Square); }},
      {"next page", [](AppState& s) { return load_next_page(s, 100); }},
  };
  AppState state = browsing_state(30);
  // Starts with shuffle already in the address, so the very first colour change, which sends
  // shuffle itself, could already duplicate it.
  state.listing_url = "https://api.example/api/v2/items.json?shuffle=false";
  for (const auto& [name, operation] : steps) {
    SCOPED_TRACE(name);
    const std::string sent = ask_and_answer(state, operation);
    for (const char* key : {"shuffle=", "color=", "aspect=", "page="}) {
      std::size_t count = 0;
      // Searching again from one position further on finds repeated occurrences. A key may also be
      // missing, as aspect is in the first step, hence at most one and not exactly one.
      for (std::size_t at = sent.find(key); at != std::string::npos; at = sent.find(key, at + 1)) {
        ++count;
      }
      EXPECT_LE(count, 1u) << key << " in " << sent;
    }
  }
}

// Choosing the active colour again sends no keys of its own, so the list it reloads takes
// shuffle from the stored address, also after a next page.
TEST(ListingAddress, KeepsShuffleAcrossANextPage) {
  AppState state = browsing_state(30);
  state.listing_url = "https://api.example/api/v2/items.json?shuffle=false";
  (void)ask_and_answer(state, toggle_shuffle);
  (void)ask_and_answer(state, [](AppState& s) { return set_color_filter(s, "Red"); });
  (void)ask_and_answer(state, [](AppState& s) { return load_next_page(s, 100); });
  // Red is active by now, so this call switches it off and sends nothing. shuffle=true can then
  // come only from the stored address, having survived the colour change and the next page.
  const std::string sent =
      ask_and_answer(state, [](AppState& s) { return set_color_filter(s, "Red"); });
  EXPECT_NE(sent.find("shuffle=true"), std::string::npos) << sent;
  EXPECT_EQ(sent.find("color="), std::string::npos) << sent;
  // The flag in the state and the key in the address have to agree, or the next toggle would send
  // the value already in use.
  EXPECT_TRUE(state.shuffle);
}

// Without an address there is nothing to reload, so the operations must return no effects and
// leave the state exactly as it was. Changing the filter value alone would show a filter that the
// list does not follow.
TEST(Filters, DoNothingWithoutAListingAddress) {
  struct Row {
    const char* name;
    Operation operation;
  };
  const Row rows[] = {
      {"colour", [](AppState& s) { return set_color_filter(s, "red"); }},
      {"aspect", [](AppState& s) { return set_aspect_filter(s, Aspect::Landscape); }},
      {"shuffle", toggle_shuffle},
      {"next page", [](AppState& s) { return load_next_page(s, 0); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Thirty items meet the length condition of load_next_page, so a short list can't be what
    // holds the next page back.
    AppState state = browsing_state(30);
    state.listing_url.reset();
    const AppState before = state;
    EXPECT_EQ(row.operation(state), Effects{});
    EXPECT_EQ(state, before);  // not even the filter value is kept
  }
  // The Downloads view has no listing address, so shuffle does nothing there either.
  AppState state = browsing_state();
  (void)show_downloads(state);
  const AppState before = state;
  EXPECT_EQ(toggle_shuffle(state), Effects{});
  EXPECT_EQ(state, before);
}

// A next page needs at least 30 listed items, has_more set, and neither loading nor loading_more.
// Each refusing row breaks exactly one of these conditions.
TEST(NextPage, AsksForTheFollowingPageOfAFullList) {
  struct Row {
    const char* name;
    std::size_t listed;
    bool has_more;
    bool loading;
    bool loading_more;
    bool asks;
  };
  const Row rows[] = {
      {"30 listed", 30, true, false, false, true},
      {"29 listed", 29, true, false, false, false},
      {"no more pages", 30, false, false, false, false},
      {"first page still loading", 30, true, true, false, false},
      {"next page already loading", 30, true, false, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AppState state = browsing_state(row.listed);
    state.page = 2;
    state.has_more = row.has_more;
    state.loading = row.loading;
    state.loading_more = row.loading_more;
    const Effects effects = load_next_page(state, 250);
    if (!row.asks) {
      EXPECT_EQ(effects, Effects{});
      // The page number must not move on a refusal, or a later request would skip a page.
      EXPECT_EQ(state.page, 2u);
      continue;
    }
    const std::string stripped = "https://api.example/api/v2/items.json?color=red";
    // Page 2 becomes page=3, and the old page key leaves the address because a new one is sent.
    // The request number stays at 5, as the page extends the current list instead of replacing it.
    EXPECT_EQ(
        effects,
        (Effects{.effects = {LoadItems{
                     .source = source::Url{.url = stripped,
                                           .params = params({{"page", "3"}, {"shuffle", "false"}})},
                     .request = 5,
                     .append = true}}}));
    EXPECT_EQ(state.page, 3u);
    EXPECT_EQ(state.listing_url, stripped);  // "page" goes, a stored "shuffle" would stay
    EXPECT_TRUE(state.loading_more);
  }
}

TEST(StepItem, WrapsAroundTheListedItems) {
  struct Row {
    const char* name;
    std::size_t listed;
    std::uint64_t opened;
    std::int64_t step;
    std::optional<std::uint64_t> opened_after;  // none: nothing changes
  };
  // The listed ids run from 1, so id 1 is at index 0. A step of -7 over 3 items leaves -1, which
  // wraps to index 2 and id 3. INT64_MAX leaves 1 when divided by 3, which gives index 1 and id 2.
  // An empty list must be caught before dividing by its length.
  const Row rows[] = {
      {"next", 3, 2, 1, 3},
      {"next from the last", 3, 3, 1, 1},
      {"previous from the first", 3, 1, -1, 3},
      {"one listed item reopens itself", 1, 1, 1, 1},
      {"a step longer than the list", 3, 1, -7, 3},
      {"the largest step", 3, 1, INT64_MAX, 2},
      {"opened item no longer listed", 3, 42, 1, std::nullopt},
      {"nothing listed", 0, 1, 1, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AppState state = browsing_state(row.listed);
    state.opened_item = make_item(row.opened);
    // Marks the open copy. After a step it must equal a plain make_item, which proves the item was
    // taken from the list again, even when a single listed item reopens itself.
    state.opened_item->description = "kept only by the unchanged copy";
    // Favourite ids are text while item ids are numbers. Only the rows that land on item 3 may set
    // opened_is_favorite.
    state.favorite_ids = {"3"};
    const AppState before = state;
    EXPECT_EQ(step_item(state, row.step), Effects{});
    if (!row.opened_after) {
      EXPECT_EQ(state, before);
      continue;
    }
    EXPECT_EQ(state.opened_item, make_item(*row.opened_after));
    EXPECT_EQ(state.opened_is_favorite, *row.opened_after == 3);
  }
}

// The favourite mark is worked out at each opening: true for item 2, then false again for item 3.
// An item whose full_url is on file_share_host is still opened, with the message on top.
TEST(OpenItem, MarksFavouritesAndWarnsAboutSharedFiles) {
  AppState state = browsing_state();
  state.favorite_ids = {"2"};
  EXPECT_EQ(open_item(state, make_item(2)), Effects{});
  EXPECT_TRUE(state.opened_is_favorite);
  Item shared = make_item(3);
  shared.full_url = "https://" + std::string(file_share_host) + "/file/3";
  EXPECT_EQ(open_item(state, shared),
            message_effects("Preview maybe not be available, please open link in browser"));
  EXPECT_FALSE(state.opened_is_favorite);
  EXPECT_EQ(state.opened_item, shared);
}

// Only a Source view limits the search, here to id 9; All and a collection search everywhere. The
// open item and the filters are cleared at once, but the view, the 3 items and the selection stay,
// unlike in the view switches above. The query keeps its spaces.
TEST(Search, SearchesWithinTheShownSourceOnly) {
  struct Row {
    const char* name;
    ViewMode view;
    std::optional<std::uint64_t> source_id;
  };
  const Row rows[] = {
      {"from a source's feed", view::Source{.title = "Site", .id = 9}, 9},
      {"from All", view::All{}, std::nullopt},
      {"from a collection", view::Collection{.id = 4}, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AppState state = browsing_state();
    state.view_mode = row.view;
    state.color_filter = "red";
    state.aspect_filter = Aspect::Square;
    // Left over from an earlier saved search; if it survived, its blue would be applied to the
    // results of this one.
    state.pending_filters = PendingFilters{.color = "blue"};
    state.opened_item = make_item(1);
    state.selection = {2};
    EXPECT_EQ(set_search_text(state, " cats "),
              fresh(source::Search{.query = " cats ", .source_id = row.source_id}, 6));
    EXPECT_EQ(state.search_query, " cats ");
    EXPECT_EQ(state.search_source_id, row.source_id);
    EXPECT_EQ(state.view_mode, row.view);  // until the first page arrives
    EXPECT_EQ(state.items.size(), 3u);
    EXPECT_EQ(state.selection, std::set<std::uint64_t>{2});
    EXPECT_FALSE(state.color_filter);
    EXPECT_EQ(state.aspect_filter, Aspect::All);
    EXPECT_FALSE(state.pending_filters);
    EXPECT_FALSE(state.opened_item);
  }
}

// The filters wait in pending_filters while the request carries just the query and the source id.
// Aspect::All with no colour counts as no filter, so nothing is left pending.
TEST(Search, KeepsASavedSearchsFiltersForItsFirstPage) {
  struct Row {
    const char* name;
    std::optional<std::string> color;
    Aspect aspect;
    std::optional<PendingFilters> pending;
  };
  const Row rows[] = {
      {"colour and aspect", "red", Aspect::Square,
       PendingFilters{.color = "red", .aspect = Aspect::Square}},
      {"aspect only", std::nullopt, Aspect::Portrait, PendingFilters{.aspect = Aspect::Portrait}},
      {"no filters", std::nullopt, Aspect::All, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AppState state = browsing_state();
    EXPECT_EQ(search_with_filters(state, "cats", 9, row.color, row.aspect),
              fresh(source::Search{.query = "cats", .source_id = 9}, 6));
    EXPECT_EQ(state.pending_filters, row.pending);
    EXPECT_FALSE(state.color_filter);  // applied only with the first page
  }
}

// Commas and runs of spaces both separate tags, so the description splits into Sky, sea, tree and
// mountain; the first three are joined with single spaces. The search is limited to the item's own
// source 9, whatever view is shown.
TEST(Search, MoreLikeThisUsesTheFirstThreeTagsAndTheItemsSource) {
  AppState state = browsing_state();
  Item item = make_item(2);
  item.description = "Sky, sea  tree,mountain";
  item.source_id = 9;
  state.opened_item = item;
  EXPECT_EQ(search_text_for_opened_item(state), "Sky sea tree");
  EXPECT_EQ(search_more_like_this(state),
            fresh(source::Search{.query = "Sky sea tree", .source_id = 9}, 6));

  // Separators alone give no tags. The search must then do nothing at all, not send an empty query
  // or close the open item.
  item.description = " , ";
  state.opened_item = item;
  const AppState before = state;
  EXPECT_EQ(search_text_for_opened_item(state), std::nullopt);
  EXPECT_EQ(search_more_like_this(state), Effects{});
  EXPECT_EQ(state, before);
}

// In Favorites, closing an item empties the list and requests it anew with number 6. In the
// fixture's own view the 3 items stay and nothing is requested; the open item is cleared in both.
TEST(CloseItem, ReloadsFavouritesOnlyInTheFavoritesView) {
  AppState state = browsing_state();
  state.view_mode = view::Favorites{};
  state.opened_item = make_item(1);
  EXPECT_EQ(close_item(state), fresh(source::Favorites{}, 6));
  EXPECT_TRUE(state.items.empty());
  EXPECT_FALSE(state.opened_item);

  state = browsing_state();
  state.opened_item = make_item(1);
  EXPECT_EQ(close_item(state), Effects{});
  EXPECT_EQ(state.items.size(), 3u);
  EXPECT_FALSE(state.opened_item);
}

// Ledger entries with the ids 1..4: 1 and 2 red, 3 blue, 4 without colour.
std::vector<Entry> ledger_fixture() {
  std::vector<Entry> entries;
  const char* colors[] = {"red", "red", "blue", nullptr};
  for (std::uint64_t id = 1; id <= 4; ++id) {
    Item item = make_item(id);
    // The null entry has to be skipped, as a string can't be assigned from a null pointer.
    if (colors[id - 1]) item.primary_color = colors[id - 1];
    // A ratio of 1.0 makes item 1 the only one that Aspect::Square lets through.
    item.preview_ratio = id == 1 ? 1.0 : 1.5;
    entries.push_back(make_entry(item));
  }
  return entries;
}

// Each change filters the whole ledger copy again, with the active filters combined: red leaves 1
// and 2, and Square then leaves 1. Dropping red still leaves 1, since 2 is not square. No step
// asks for a list; a search text returns only a message with the number found.
TEST(DownloadsView, FiltersTheLedgerCopyLocally) {
  AppState state = browsing_state();
  state.ledger_entries = LedgerEntries(ledger_fixture());
  EXPECT_EQ(show_downloads(state), Effects{});
  EXPECT_EQ(ids_of(state.items), (std::vector<std::uint64_t>{1, 2, 3, 4}));
  EXPECT_FALSE(state.listing_url);
  EXPECT_FALSE(state.has_more);

  EXPECT_EQ(set_color_filter(state, "red"), Effects{});
  EXPECT_EQ(ids_of(state.items), (std::vector<std::uint64_t>{1, 2}));
  EXPECT_EQ(set_aspect_filter(state, Aspect::Square), Effects{});
  EXPECT_EQ(ids_of(state.items), (std::vector<std::uint64_t>{1}));
  // The aspect stays when chosen again; the colour toggles off.
  EXPECT_EQ(set_aspect_filter(state, Aspect::Square), Effects{});
  EXPECT_EQ(state.aspect_filter, Aspect::Square);
  EXPECT_EQ(set_color_filter(state, "red"), Effects{});
  EXPECT_FALSE(state.color_filter);
  EXPECT_EQ(ids_of(state.items), (std::vector<std::uint64_t>{1}));
  // Clears the last filter, so the counts below depend on the search text alone: 1, then 0, then
  // all 4 once the text is empty.
  EXPECT_EQ(set_aspect_filter(state, Aspect::All), Effects{});

  EXPECT_EQ(set_search_text(state, "  4.jpg "), message_effects("Found 1 photos"));
  // The stored filter is trimmed, while a search outside this view keeps its spaces.
  EXPECT_EQ(state.downloads_filter, "4.jpg");
  EXPECT_EQ(set_search_text(state, "nothing-matches"), message_effects("Found 0 photos"));
  EXPECT_TRUE(state.items.empty());
  EXPECT_EQ(set_search_text(state, ""), message_effects("Found 4 photos"));
  EXPECT_EQ(state.downloads_filter, "");
}

// While Downloads is shown, a changed ledger copy refreshes the list at once. Item 3 is blue, so
// the red filter hides it, and both the selection and the range anchor must let go of it.
TEST(DownloadsView, FollowsLedgerChangesAndPrunesTheSelection) {
  AppState state = browsing_state();
  (void)show_downloads(state);
  set_ledger_entries(state, LedgerEntries(ledger_fixture()));
  EXPECT_EQ(ids_of(state.items), (std::vector<std::uint64_t>{1, 2, 3, 4}));
  (void)select_item(state, 3);
  (void)set_color_filter(state, "red");
  EXPECT_TRUE(state.selection.empty());
  EXPECT_FALSE(state.range_anchor);

  Item again = make_item(2);
  // The new entry needs the colour to pass the red filter that is still active. It replaces the
  // older entry with id 2 and moves ahead of 1.
  again.primary_color = "red";
  append_ledger_entry(state, make_entry(again));
  EXPECT_EQ(ids_of(state.items), (std::vector<std::uint64_t>{2, 1}));  // newest first, once

  // Outside the Downloads view the ledger copy changes but the list does not.
  AppState browsing = browsing_state();
  set_ledger_entries(browsing, LedgerEntries(ledger_fixture()));
  EXPECT_EQ(ids_of(browsing.items), (std::vector<std::uint64_t>{1, 2, 3}));
}

// Favorites and collections are judged by their stored counts, not by the list: a count of 0 gives
// the empty text even with 3 items still listed, and an empty list with a positive count gives
// none. Downloads tells an empty ledger from one filtered down to nothing. Elsewhere an empty list
// means NoResults, unless a load is running or an item is open.
TEST(GridStatus, ChoosesTheGridStatusText) {
  struct Row {
    const char* name;
    std::function<void(AppState&)> setup;
    std::optional<GridStatus> status;
  };
  const Row rows[] = {
      {"favourites counted 0", [](AppState& s) { s.view_mode = view::Favorites{}; },
       GridStatus::EmptyFavorites},
      {"favourites with an empty list",
       [](AppState& s) {
         s.view_mode = view::Favorites{};
         s.favorites_count = 2;
         s.items.clear();
       },
       std::nullopt},
      {"no downloads",
       [](AppState& s) {
         s.view_mode = view::Downloads{};
         s.items.clear();
       },
       GridStatus::EmptyDownloads},
      {"downloads filtered to nothing",
       [](AppState& s) {
         s.view_mode = view::Downloads{};
         s.ledger_entries = LedgerEntries(ledger_fixture());
         s.items.clear();
       },
       GridStatus::NoResults},
      {"downloads listed",
       [](AppState& s) {
         s.view_mode = view::Downloads{};
         s.ledger_entries = LedgerEntries(ledger_fixture());
       },
       std::nullopt},
      {"empty collection",
       [](AppState& s) {
         s.view_mode = view::Collection{.id = 4};
         // The fixture's 3 items are left in place on purpose: show_collection keeps the previous
         // list while loading, and an empty collection must be recognised despite it.
         s.collections = {make_collection(4, "Trip", "", 0)};
       },
       GridStatus::EmptyCollection},
      {"collection with items, nothing loaded yet",
       [](AppState& s) {
         s.view_mode = view::Collection{.id = 4};
         s.collections = {make_collection(4, "Trip", "1", 1)};
         s.items.clear();
       },
       std::nullopt},
      {"unknown collection, nothing listed",
       [](AppState& s) {
         // No collection with id 4 is stored, so there is no count to go by and the general rule
         // for an empty list applies.
         s.view_mode = view::Collection{.id = 4};
         s.items.clear();
       },
       GridStatus::NoResults},
      {"nothing listed", [](AppState& s) { s.items.clear(); }, GridStatus::NoResults},
      {"nothing listed yet, loading",
       [](AppState& s) {
         s.items.clear();
         s.loading = true;
       },
       std::nullopt},
      {"nothing listed but an item open",
       [](AppState& s) {
         s.items.clear();
         s.opened_item = make_item(1);
       },
       std::nullopt},
      {"listed", [](AppState&) {}, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AppState state = browsing_state();
    row.setup(state);
    EXPECT_EQ(grid_status(state), row.status);
  }
  EXPECT_EQ(grid_status_text(GridStatus::EmptyDownloads), "No Downloads Yet");
}

}  // namespace
}  // namespace lumora
