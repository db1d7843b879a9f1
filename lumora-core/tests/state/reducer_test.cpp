/*
 * Feeds answers of the service to apply_api_event and compares the returned Effects and the
 * changed AppState with what is expected; failed_result, which turns an effect and an error into
 * such an answer, is tested beside it. Many tests start from browsing_state, whose current request
 * number is 5, so an answer numbered 5 is taken and one numbered 4 is stale. Operations such as
 * show_all or start_search change the state at once and return the effects to run; the tests then
 * play the service by building the answer to those effects. Table tests that need a state build a
 * new one for each row, so rows do not influence one another.
 */
#include "lumora/core/state/reducer.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "lumora/core/state/library.hpp"
#include "lumora/core/state/operations.hpp"
#include "state_fixtures.hpp"
#include "test_support/state_printers.hpp"

namespace lumora {
namespace {

using namespace lumora::testing;
using Ids = std::vector<std::uint64_t>;

// The reducer tells these kinds apart. Offline has a text of its own, http_500 brings no message
// and so falls back to a fixed text or to silence, and rejected signs the user out when it answers
// the library request.
const ApiError offline = api_error::Offline{.error = "connection refused"};
const ApiError http_500 = api_error::Http{.status = 500, .message = std::nullopt};
const ApiError rejected = api_error::Api{.message = "Invalid token"};
const ApiError undecodable = api_error::Decode{.source = "unexpected end", .body = "{"};
const ApiError bad_url = api_error::Url{.kind = "bad scheme"};

// The source matters as much as the items: a Search page reports a total, a Url page starts a new
// list generation, and the default All does neither.
ItemsLoaded fresh_page(Result<ItemsPage, ApiError> result, std::uint64_t request,
                       ItemsSource source = source::All{}) {
  return ItemsLoaded{.result = std::move(result),
                     .request = request,
                     .append = false,
                     .source = std::move(source)};
}

// It is append that makes this a next page, not the Url source: fresh_page with the same source
// counts as a new list, this does not.
ItemsLoaded next_page(Result<ItemsPage, ApiError> result, std::uint64_t request) {
  return ItemsLoaded{.result = std::move(result),
                     .request = request,
                     .append = true,
                     .source = source::Url{.url = listing}};
}

// Item ids run upward from 100, so they cannot be mistaken for the 1, 2, 3 that browsing_state
// lists: bootstrap_of(2) gives 100 and 101.
Bootstrap bootstrap_of(std::size_t items) {
  Bootstrap feed;
  feed.sources = {make_source(9, "Site")};
  feed.items = make_items(items, 100);
  feed.meta.refresh_url = "https://api.example/api/v2/items.json";
  return feed;
}

// A late answer must leave no trace, whether it succeeded or failed. Even its error message is
// held back, since the user has moved on to another request.
TEST(ApplyApiEvent, DropsListAnswersToOlderRequests) {
  struct Row {
    const char* name;
    EffectResult result;
  };
  const Row rows[] = {
      {"fresh page", fresh_page(make_page(30, 100), 4)},
      {"failed fresh page", fresh_page(fail(offline), 4)},
      {"failed search", fresh_page(fail(http_500), 4, source::Search{.query = "cats"})},
      {"next page", next_page(make_page(30, 100, 30), 4)},
      {"failed next page", next_page(fail(offline), 4)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The page and both busy flags are set to values that an accepted answer would change: a
    // failed next page would take page back to 1 and lower loading_more, a fresh page would lower
    // loading. Comparing the whole state then shows that none of this happened.
    AppState state = browsing_state(30);
    state.page = 2;
    state.loading = true;
    state.loading_more = true;
    const AppState before = state;
    EXPECT_EQ(apply_api_event(state, row.result), Effects{});
    EXPECT_EQ(state, before);
  }
}

// Staleness here comes from real operations, not from a number chosen by hand. The second step has
// to move the state past the outstanding request, otherwise the old list would appear inside the
// new view.
TEST(ApplyApiEvent, AnswersInFlightAcrossAViewChangeAreDropped) {
  using Step = std::function<Effects(AppState&)>;
  // ask must return exactly one LoadItems, whose fields are copied into the answer; the effects of
  // then are ignored, because only its change to the state counts.
  struct Row {
    const char* name;
    Step ask;
    Step then;
  };
  const Row rows[] = {
      {"search, then Downloads", [](AppState& s) { return start_search(s, "cats", std::nullopt); },
       show_downloads},
      {"next page, then Favorites", [](AppState& s) { return load_next_page(s, 10); },
       show_favorites},
      {"collection, then sign-out", [](AppState& s) { return show_collection(s, 4); },
       sign_out_state},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AppState state = browsing_state(30);
    state.ledger_entries = LedgerEntries{make_entry(make_item(9))};
    const Effects asked = row.ask(state);
    ASSERT_EQ(asked.effects.size(), 1u);
    const LoadItems load = std::get<LoadItems>(asked.effects[0]);
    (void)row.then(state);
    // The snapshot is taken after the view change, so the comparison covers what the late answer
    // does and not what the view change did.
    const AppState before = state;
    const ItemsLoaded answer{.result = make_page(30, 100, 30),
                             .request = load.request,
                             .append = load.append,
                             .source = load.source};
    EXPECT_EQ(apply_api_event(state, answer), Effects{});
    EXPECT_EQ(state, before);
  }
}

// The start-up feed carries two things with different lifetimes. Its items belong to one request
// and are dropped when stale, but its sources are wanted whatever list is shown by then, so they
// are taken from a late answer too.
TEST(ApplyApiEvent, AStaleStartUpFeedStillDecidesTheSources) {
  struct Row {
    const char* name;
    Result<Bootstrap, ApiError> result;
    std::uint64_t request;
    Effects effects;
    std::size_t sources_after;
    Ids listed_after;
  };
  // Request 1 is behind the current 5, so the listed ids stay 1, 2, 3 while the two old sources
  // become one, or none on failure. With request 5 the items are replaced as well, and a failure
  // empties them. The server error is silent, being offline is not.
  const Row rows[] = {
      {"stale feed", bootstrap_of(30), 1, {}, 1, {1, 2, 3}},
      {"stale failure",
       fail(offline),
       1,
       message_effects("Offline - could not connect to server"),
       0,
       {1, 2, 3}},
      {"current feed", bootstrap_of(2), 5, {}, 1, {100, 101}},
      {"current failure", fail(http_500), 5, {}, 0, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AppState state = browsing_state();
    state.sources = {make_source(1, "Old"), make_source(2, "Older")};
    state.loading = true;
    EXPECT_EQ(apply_api_event(state, BootstrapLoaded{.result = row.result, .request = row.request}),
              row.effects);
    EXPECT_EQ(state.sources.size(), row.sources_after);
    EXPECT_EQ(ids_of(state.items), row.listed_after);
    // A stale feed must leave loading raised, because the answer to request 5 is still awaited;
    // the current one lowers it.
    EXPECT_EQ(state.loading, row.request != 5);
  }
}

// Whether more pages follow is judged against a full page of 30, but by different numbers: a first
// page by the items it holds, an appended page by the count in its meta data.
TEST(ApplyApiEvent, FullPagesDecideWhetherMorePagesFollow) {
  struct Row {
    const char* name;
    bool append;
    std::size_t page_items;
    std::uint32_t meta_count;
    bool has_more;
    std::size_t listed_after;
  };
  // The first page of 29 ends the list although its meta count says 30, while an appended page of
  // 5 counted as 30 continues it, with 30 + 5 = 35 items listed. An empty appended page ends the
  // list whatever its count says, or scrolling would go on asking for nothing.
  const Row rows[] = {
      {"first page of 30", false, 30, 0, true, 30},
      {"first page of 29", false, 29, 30, false, 29},
      {"appended page counted 30", true, 30, 30, true, 60},
      {"appended page counted 29", true, 30, 29, false, 60},
      {"appended page of 5 counted 30", true, 5, 30, true, 35},
      {"empty appended page", true, 0, 30, false, 30},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AppState state = browsing_state(30);
    // Starting from the opposite value proves that the reducer writes has_more, and does not
    // merely leave it as it was.
    state.has_more = !row.has_more;
    ItemsPage page = make_page(row.page_items, 100, row.meta_count, "https://x/refreshed?page=9");
    const EffectResult result = row.append ? next_page(page, 5) : EffectResult{fresh_page(page, 5)};
    EXPECT_EQ(apply_api_event(state, result), Effects{});
    EXPECT_EQ(state.has_more, row.has_more);
    EXPECT_EQ(state.items.size(), row.listed_after);
    // An appended page keeps the address without "page"; a fresh one takes the service's.
    EXPECT_EQ(state.listing_url, row.append ? listing : "https://x/refreshed?page=9");
  }
}

// A selection may only hold ids that are listed, because bulk operations act on it. A fresh page
// therefore intersects the selection with its own ids and drops a range anchor that is no longer
// there.
TEST(ApplyApiEvent, AFreshPageReplacesTheListAndPrunesTheSelection) {
  AppState state = browsing_state();
  state.page = 4;
  state.loading = true;
  state.selection = {2, 3};
  state.range_anchor = 3;
  // The page holds ids 3 and 4, so of the selected 2 and 3 only 3 stays, and the anchor 3 stays
  // with it. The page number goes from 4 back to 1, since the list starts over.
  EXPECT_EQ(apply_api_event(state, fresh_page(make_page(2, 3), 5)), Effects{});
  EXPECT_EQ(ids_of(state.items), (Ids{3, 4}));
  EXPECT_EQ(state.selection, (std::set<std::uint64_t>{3}));
  EXPECT_EQ(state.range_anchor, 3u);
  EXPECT_EQ(state.page, 1u);
  EXPECT_FALSE(state.loading);

  // Request 5 is accepted a second time because an answer does not advance the request counter;
  // only asking does. Ids 10 and 11 share nothing with the selection, so it ends empty and the
  // anchor is reset.
  EXPECT_EQ(apply_api_event(state, fresh_page(make_page(2, 10), 5)), Effects{});
  EXPECT_TRUE(state.selection.empty());
  EXPECT_FALSE(state.range_anchor);
}

// The first page of a list asked for by its address (a colour, aspect or shuffle change)
// is another list; a view's or a search's first page was counted when it was asked for, and
// a failed page changes nothing.
TEST(ApplyApiEvent, AFirstPageByAddressIsANewList) {
  struct Row {
    const char* name;
    EffectResult result;
    std::uint64_t list_generation;
  };
  // The generation stands at 7 before the answer, so 8 means that the page was counted as a new
  // list. The last row has a Url source too and stays at 7 because it is appended.
  const Row rows[] = {
      {"by address", fresh_page(make_page(3, 200), 5, source::Url{.url = listing}), 8},
      {"failed, by address", fresh_page(fail(offline), 5, source::Url{.url = listing}), 7},
      {"a view's", fresh_page(make_page(3, 200), 5), 7},
      {"a search's", fresh_page(make_page(3, 200), 5, source::Search{.query = "cats"}), 7},
      {"a next page", next_page(make_page(3, 200), 5), 7},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AppState state = browsing_state();
    state.loading = true;
    (void)apply_api_event(state, row.result);
    EXPECT_EQ(state.list_generation, row.list_generation);
  }
}

// The total comes from the service where it gives one and from the size of the page otherwise. A
// zero is a given value, not a missing one, so it is reported even beside five items.
TEST(ApplyApiEvent, ASearchsFirstPageReportsItsTotal) {
  struct Row {
    const char* name;
    std::size_t page_items;
    std::optional<std::uint64_t> search_results_count;
    std::string message;
  };
  const Row rows[] = {
      {"count from the service", 5, 120, "Found 120 photos"},
      {"count of the page", 5, std::nullopt, "Found 5 photos"},
      {"zero from the service", 5, 0, "Found 0 photos"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The search takes request number 6, which the answer below has to carry. The generation is
    // read after this call, so the last check shows that the answer does not count the list again.
    AppState state = browsing_state();
    (void)start_search(state, "cats", std::nullopt);
    const std::uint64_t generation = state.list_generation;
    ItemsPage page = make_page(row.page_items, 100);
    page.meta.search_results_count = row.search_results_count;
    EXPECT_EQ(apply_api_event(state, fresh_page(page, 6, source::Search{.query = "cats"})),
              message_effects(row.message));
    EXPECT_EQ(state.view_mode, ViewMode{view::SearchResults{}});
    EXPECT_EQ(state.search_total, row.search_results_count.value_or(row.page_items));
    EXPECT_EQ(state.list_generation, generation);
  }
}

// A saved search with filters needs two requests: the first runs the search and yields its
// address, the second asks for that address with the filters as parameters. The filters wait in
// pending_filters in between.
TEST(ApplyApiEvent, PendingFiltersFollowASavedSearchsFirstPage) {
  AppState state = browsing_state();
  state.shuffle = true;
  (void)search_with_filters(state, "cats", std::nullopt, "red", Aspect::Square);
  // The address returned by the service already names a color and an aspect. Both have to be taken
  // out, leaving only query=cats, or they would compete with the filters sent as parameters.
  const ItemsPage page = make_page(
      5, 100, 0, "https://api.example/api/v2/items/search.json?query=cats&color=x&aspect=All");
  const Effects effects =
      apply_api_event(state, fresh_page(page, 6, source::Search{.query = "cats", .shuffle = true}));
  // The expected parameters hold the two pending filters and the shuffle that was switched on
  // before the search. Request 7 is the one after the search's 6.
  QueryParams sent = put_param({}, "aspect", "Square");
  sent = put_param(std::move(sent), "color", "red");
  sent = put_bool_param(std::move(sent), "shuffle", true);
  const std::string address = "https://api.example/api/v2/items/search.json?query=cats";
  EXPECT_EQ(effects,
            (Effects{.effects = {LoadItems{.source = source::Url{.url = address, .params = sent},
                                           .request = 7}}}));
  EXPECT_EQ(state.color_filter, "red");
  EXPECT_EQ(state.aspect_filter, Aspect::Square);
  // Clearing the pending filters ends the chain; if they stayed, the follow-up's answer could
  // trigger yet another request. Loading stays raised because the grid still waits for that
  // follow-up.
  EXPECT_FALSE(state.pending_filters);
  EXPECT_EQ(state.listing_url, address);
  EXPECT_TRUE(state.loading);

  // The follow-up is a plain page: no total is reported for it.
  EXPECT_EQ(apply_api_event(state, fresh_page(make_page(3, 200), 7, source::Url{.url = address})),
            Effects{});
  EXPECT_EQ(ids_of(state.items), (Ids{200, 201, 202}));
}

// A view is switched to before its items arrive, so on failure the old items would be shown under
// the wrong view and are removed. A search changes the view only when it succeeds, so the previous
// list remains valid and is kept.
TEST(ApplyApiEvent, AFailedFirstPageEmptiesTheGridUnlessItWasASearch) {
  struct Row {
    const char* name;
    ItemsSource source;
    ApiError error;
    Effects effects;
    std::size_t listed_after;
  };
  // Being offline is told for any source here. A server error is silent for Favorites, while for a
  // search both a server error and an undecodable body give the search text.
  const Row rows[] = {
      {"All offline", source::All{}, offline,
       message_effects("Offline - could not connect to server"), 0},
      {"Favorites server error", source::Favorites{}, http_500, {}, 0},
      {"search offline", source::Search{.query = "cats"}, offline,
       message_effects("Offline - could not connect to server"), 30},
      {"search server error", source::Search{.query = "cats"}, http_500,
       message_effects("Search is unavailable right now, please try again later"), 30},
      {"search undecodable", source::Search{.query = "cats"}, undecodable,
       message_effects("Search is unavailable right now, please try again later"), 30},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AppState state = browsing_state(30);
    state.loading = true;
    EXPECT_EQ(apply_api_event(state, fresh_page(fail(row.error), 5, row.source)), row.effects);
    EXPECT_EQ(state.items.size(), row.listed_after);
    // A kept list can still be scrolled further, so has_more survives with it; an emptied one has
    // no next page.
    EXPECT_EQ(state.has_more, row.listed_after == 30);
    EXPECT_FALSE(state.loading);
    EXPECT_EQ(state.view_mode, ViewMode{view::All{}});
  }
}

// Asking for a page raises the page number at once, and a failure takes it back. The scroll offset
// of the failed request is remembered, since otherwise each render near the end of the list would
// send the same failing request again.
TEST(ApplyApiEvent, AFailedNextPageIsAskedForAgainOnlyAfterAScrollOrANewList) {
  AppState state = browsing_state(30);
  state.page = 2;
  ASSERT_EQ(load_next_page(state, 900).effects.size(), 1u);
  ASSERT_EQ(state.page, 3u);
  // The answer still carries request 5: loading a next page belongs to the list already shown and
  // does not advance the counter, unlike a change of view.
  EXPECT_EQ(apply_api_event(state, next_page(fail(offline), 5)),
            message_effects("Offline - could not connect to server"));
  EXPECT_EQ(state.page, 2u);
  EXPECT_TRUE(state.has_more);
  EXPECT_FALSE(state.loading_more);

  // Renders at the same scroll offset do not ask again.
  EXPECT_EQ(load_next_page(state, 900), Effects{});
  EXPECT_EQ(load_next_page(state, 900), Effects{});
  EXPECT_EQ(state.page, 2u);

  // A new offset asks for page 3 again.
  const Effects again = load_next_page(state, 910);
  ASSERT_EQ(again.effects.size(), 1u);
  const auto& load = std::get<LoadItems>(again.effects[0]);
  // The page number went 2, 3, back to 2, and now 3 again, so no page is skipped after the
  // failure.
  EXPECT_EQ(std::get<source::Url>(load.source).params.at("page"), "3");
  EXPECT_EQ(apply_api_event(state, next_page(fail(http_500), 5)), Effects{});
  EXPECT_EQ(state.page, 2u);

  // So does a new list, even from the same offset.
  (void)apply_api_event(state, fresh_page(make_page(30, 100), 5));
  // The full page of 30 keeps has_more true, and the new list forgets the offset 910 at which the
  // last request failed.
  EXPECT_EQ(load_next_page(state, 910).effects.size(), 1u);

  // The page never drops below 1.
  state.loading_more = false;
  // The request just above left the page raised and loading_more set, so both are put back to try
  // a failure on page 1, where a plain subtraction would give 0.
  state.page = 1;
  (void)apply_api_event(state, next_page(fail(offline), 5));
  EXPECT_EQ(state.page, 1u);
}

// An answer made from an error must carry the same identifying fields as a real one. The reducer
// needs request and append to recognise a stale or appended page, source to choose the message,
// and edit to know what to undo.
TEST(FailedResult, EchoesWhatTheEffectAsked) {
  const ItemsSource search = source::Search{.query = "red"};
  const LibraryEdit favorite = library_edit::AddFavorite{.item_id = 7};
  const CollectionsEdit create = collections_edit::Create{.title = "Trips"};
  struct Row {
    const char* name;
    Effect effect;
    EffectResult expected;
  };
  // Sign-in and library effects have no request number, so their answers hold just the error. The
  // credentials of SignIn are not passed on.
  const Row rows[] = {
      {"sign-in", SignIn{.email = "e", .password = "p"}, SignedIn{.result = fail(offline)}},
      {"start-up feed", LoadBootstrap{.request = 4},
       BootstrapLoaded{.result = fail(offline), .request = 4}},
      {"library", LoadUserData{}, UserDataLoaded{.result = fail(offline)}},
      {"next page", LoadItems{.source = search, .request = 9, .append = true},
       ItemsLoaded{.result = fail(offline), .request = 9, .append = true, .source = search}},
      {"edit", favorite, LibraryEdited{.edit = favorite, .result = fail(offline)}},
      {"collections", create, CollectionsEdited{.edit = create, .result = fail(offline)}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(failed_result(row.effect, offline), row.expected);
  }
}

// These runs go full circle: an operation raises its flag and returns an effect, failed_result
// answers that effect, and the reducer lowers the flag. A request number lost on the way would
// make the answer stale and leave the flag raised for good.
TEST(FailedResult, BringsDownTheBusyStateOfTheEffectThatRaisedIt) {
  {
    AppState state;
    const Effects asked = begin_sign_in(state, "me@example.org", "pw");
    ASSERT_EQ(asked.effects.size(), 1u);
    ASSERT_TRUE(state.signing_in);
    (void)apply_api_event(state, failed_result(asked.effects[0], offline));
    EXPECT_FALSE(state.signing_in);
  }
  {
    AppState state = browsing_state(30);
    const Effects asked = load_next_page(state, 900);
    ASSERT_EQ(asked.effects.size(), 1u);
    ASSERT_TRUE(state.loading_more);
    (void)apply_api_event(state, failed_result(asked.effects[0], offline));
    EXPECT_FALSE(state.loading_more);
  }
  {
    AppState state = browsing_state(30);
    const Effects asked = show_all(state);
    ASSERT_EQ(asked.effects.size(), 1u);
    ASSERT_TRUE(state.loading);
    (void)apply_api_event(state, failed_result(asked.effects[0], offline));
    EXPECT_FALSE(state.loading);
  }
}

// One successful answer starts both loads. The token is kept in the state for later requests and
// also handed out in token_to_store, because the reducer returns effects and does not store
// anything itself.
TEST(ApplyApiEvent, ASignInStartsTheFeedAndTheLibraryAndStoresTheToken) {
  AppState state;
  (void)begin_sign_in(state, "me@example.org", "pw");
  // The counter is set to 3 so that the feed's request number, 4, shows that it is taken from the
  // counter.
  state.request_counter = 3;
  EXPECT_EQ(
      apply_api_event(state, SignedIn{.result = SignInResponse{.integration_token = "new"}}),
      (Effects{.effects = {LoadBootstrap{.request = 4}, LoadUserData{}}, .token_to_store = "new"}));
  EXPECT_TRUE(state.signed_in);
  EXPECT_TRUE(state.signing_in);  // until the library arrives
  EXPECT_EQ(state.token, "new");
}

TEST(ApplyApiEvent, FailuresGiveTheirMessages) {
  const char* offline_text = "Offline - could not connect to server";
  const char* invalid_login = "Invalid login or password";
  const char* connection = "Error, check your connection";
  struct Row {
    const char* name;
    EffectResult result;
    std::vector<std::string> messages;
  };
  // In a sign-in failure the service's own message wins if it has text; a missing message and an
  // empty one both fall back to the login text. Library failures show the offline text whatever
  // their kind. Being offline gives the offline text for a favourite, but the connection text for
  // renaming or creating a collection.
  const Row rows[] = {
      {"sign-in offline", SignedIn{.result = fail(offline)}, {offline_text}},
      {"sign-in refused with a message",
       SignedIn{.result = fail(api_error::Http{.status = 401, .message = "Wrong password"})},
       {"Wrong password"}},
      {"sign-in refused without a message", SignedIn{.result = fail(http_500)}, {invalid_login}},
      {"sign-in refused with a message the client emptied",
       SignedIn{.result = fail(api_error::Http{.status = 401, .message = ""})}, {invalid_login}},
      {"sign-in error text the client emptied", SignedIn{.result = fail(api_error::Api{})},
       {invalid_login}},
      {"sign-in error text", SignedIn{.result = fail(rejected)}, {"Invalid token"}},
      {"sign-in undecodable", SignedIn{.result = fail(undecodable)}, {invalid_login}},
      {"sign-in bad address", SignedIn{.result = fail(bad_url)}, {invalid_login}},
      {"library offline", UserDataLoaded{.result = fail(offline)}, {offline_text}},
      {"library server error", UserDataLoaded{.result = fail(http_500)}, {offline_text}},
      {"library undecodable", UserDataLoaded{.result = fail(undecodable)}, {offline_text}},
      {"feed server error", BootstrapLoaded{.result = fail(http_500), .request = 5}, {}},
      {"favourite offline",
       LibraryEdited{.edit = library_edit::AddFavorite{.item_id = 1}, .result = fail(offline)},
       {offline_text}},
      {"membership failed",
       LibraryEdited{.edit = library_edit::RemoveFromCollection{.collection_id = 4, .item_id = 1},
                     .result = fail(http_500)},
       {connection}},
      {"rename offline",
       LibraryEdited{.edit = library_edit::RenameCollection{.title = "New", .id = 4},
                     .result = fail(offline)},
       {connection}},
      {"rename succeeded",
       LibraryEdited{.edit = library_edit::RenameCollection{.title = "New", .id = 4}},
       {}},
      {"create offline",
       CollectionsEdited{.edit = collections_edit::Create{.title = "New"}, .result = fail(offline)},
       {connection}},
      {"delete failed",
       CollectionsEdited{.edit = collections_edit::Delete{.id = 4}, .result = fail(http_500)},
       {connection}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Favourite 1 and collection 4 exist so that the edits in the table refer to something
    // present. Comparing whole Effects also shows that no failure here starts a new request.
    AppState state = browsing_state();
    state.signing_in = true;
    state.favorite_ids = {"1"};
    state.collections = {make_collection(4, "New", "1", 1)};
    EXPECT_EQ(apply_api_event(state, row.result), Effects{.messages = row.messages});
    // A failed sign-in and any answer to the library end the overlay; nothing else does.
    const bool ends_sign_in = std::holds_alternative<SignedIn>(row.result) ||
                              std::holds_alternative<UserDataLoaded>(row.result);
    EXPECT_EQ(state.signing_in, !ends_sign_in);
  }
}

// What the service never got is not shown as done.
TEST(ApplyApiEvent, AFailedEditPutsTheLocalStateBack) {
  const ApiError offline = api_error::Offline{.error = "refused"};
  const ApiError refused = api_error::Http{.status = 500, .message = std::nullopt};
  struct Row {
    const char* name;
    ViewMode view;
    std::function<Effects(AppState&)> operation;
    ApiError error;
    Effects effects;  // of the failure's answer
  };
  const Effects offline_effects = message_effects("Offline - could not connect to server");
  const Effects refused_effects = message_effects("Error, check your connection");
  // Removing an item from the view that shows it also takes it out of the grid. Undoing the ids
  // does not bring the item back, so the list is asked for again under the next request number, 6.
  // In other views no reload is needed.
  Effects favourites_again = offline_effects;
  favourites_again.effects = {LoadItems{.source = source::Favorites{}, .request = 6}};
  Effects collection_again = refused_effects;
  collection_again.effects = {LoadItems{.source = source::Collection{.id = 4}, .request = 6}};
  // Item 1 is a member of collection 4 and item 2 is not, so the same toggle removes the one and
  // adds the other.
  const Row rows[] = {
      {"favourite", view::All{}, [](AppState& s) { return add_favorite(s, 2); }, offline,
       offline_effects},
      {"unfavourite", view::All{}, [](AppState& s) { return remove_favorite(s, 1); }, refused,
       refused_effects},
      {"unfavourite in Favorites lists them again", view::Favorites{},
       [](AppState& s) { return remove_favorite(s, 1); }, offline, favourites_again},
      {"add to a collection", view::All{},
       [](AppState& s) { return toggle_item_in_collection(s, 4, 2); }, offline, offline_effects},
      {"remove from a collection", view::All{},
       [](AppState& s) { return toggle_item_in_collection(s, 4, 1); }, refused, refused_effects},
      {"remove from the shown collection lists it again", view::Collection{.id = 4},
       [](AppState& s) { return remove_items_from_collection(s, 4, {1}); }, refused,
       collection_again},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AppState state = browsing_state();
    state.view_mode = row.view;
    state.favorite_ids = {"1"};
    state.favorites_count = 1;
    state.collections = {make_collection(4, "Trip", "1", 1)};
    state.opened_item = make_item(1);
    state.opened_is_favorite = true;
    const AppState before = state;
    const Effects sent = row.operation(state);
    ASSERT_EQ(sent.effects.size(), 1u);
    // Without a visible change beforehand, the checks after the failure would pass even if nothing
    // were undone.
    ASSERT_NE(state, before);
    const LibraryEdit edit = std::get<LibraryEdit>(sent.effects[0]);
    EXPECT_EQ(apply_api_event(state, LibraryEdited{.edit = edit, .result = fail(row.error)}),
              row.effects);
    EXPECT_EQ(state.favorite_ids, before.favorite_ids);
    EXPECT_EQ(state.favorites_count, before.favorites_count);
    EXPECT_EQ(state.collections, before.collections);
    EXPECT_EQ(state.opened_is_favorite, before.opened_is_favorite);
    // The same edit answered with success keeps the change and says nothing.
    AppState kept = before;
    (void)row.operation(kept);
    const AppState changed = kept;
    EXPECT_EQ(apply_api_event(kept, LibraryEdited{.edit = edit}), Effects{});
    EXPECT_EQ(kept, changed);
  }
}

// A bulk edit sends one effect per item that needs it, and the reducer keeps count of the answers.
// Messages are held until the last one so that the user sees one summary and not one toast per
// photo.
TEST(ApplyApiEvent, ABulkEditReportsWhatReachedTheServiceOnceAllIsAnswered) {
  AppState state = browsing_state();
  state.favorite_ids = {"1"};
  state.favorites_count = 1;
  state.selection = {1, 2, 3, 4};
  const Effects sent = favorite_selection_reported(state);
  ASSERT_EQ(sent.effects.size(), 3u);  // 1 is a favourite already
  EXPECT_TRUE(sent.messages.empty());
  const auto answer = [&state](std::uint64_t id, Result<void, ApiError> result) {
    return apply_api_event(
        state, LibraryEdited{.edit = library_edit::AddFavorite{.item_id = id}, .result = result});
  };
  // The answers come out of order with the failure in the middle, so the report cannot depend on
  // the failure being first or last. Of the three sent, 3 and 4 succeed, which gives "Added 2
  // photos" followed by the reason for the rest.
  EXPECT_EQ(answer(3, {}), Effects{});
  EXPECT_EQ(answer(2, fail(api_error::Offline{})), Effects{}) << "told with the others";
  EXPECT_EQ(answer(4, {}), (Effects{.messages = {"Added 2 photos to Favorites",
                                                 "Offline - could not connect to server"}}));
  // Only the failed item 2 is taken back: the count rose from 1 to 4 when the edits were sent and
  // falls to 3.
  EXPECT_EQ(state.favorite_ids, (std::vector<std::string>{"1", "3", "4"}));
  EXPECT_EQ(state.favorites_count, 3u);
  EXPECT_TRUE(state.bulk_reports.empty());

  // Nothing to send: told at once. None reached: only the failure.
  state.selection = {1};
  EXPECT_EQ(favorite_selection_reported(state),
            (Effects{.messages = {"Added 0 photos to Favorites"}}));
  state.collections = {make_collection(4, "Trip", "", 0)};
  state.selection = {7};
  EXPECT_EQ(add_selection_to_collection_reported(state, 4).effects.size(), 1u);
  EXPECT_EQ(apply_api_event(state, LibraryEdited{.edit = library_edit::AddToCollection{
                                                     .collection_id = 4, .item_id = 7},
                                                 .result = fail(api_error::Offline{})}),
            (Effects{.messages = {"Offline - could not connect to server"}}));
  EXPECT_EQ(state.collections[0].items_count, 0u);
}

// After a start with the service down the library and the sources come back, each asked for
// once, as soon as a later request reaches the service.
TEST(ApplyApiEvent, WhatAFailedStartLeftEmptyIsAskedForAgainOnce) {
  const ApiError offline = api_error::Offline{.error = "refused"};
  AppState state;
  // Signing in with a token asks for the feed, as request 1, and for the library. Both are failed
  // next, so neither sources nor collections are there.
  ASSERT_EQ(sign_in_with_token(state, "tok").effects.size(), 2u);
  (void)apply_api_event(state, BootstrapLoaded{.result = fail(offline), .request = 1});
  (void)apply_api_event(state, UserDataLoaded{.result = fail(offline)});
  EXPECT_TRUE(state.sources.empty());
  EXPECT_TRUE(state.collections.empty());

  // Still down: nothing more is asked for.
  const Effects all = show_all(state);
  const std::uint64_t request = std::get<LoadItems>(all.effects[0]).request;
  // Another offline answer proves that the service is still out of reach, so asking for the
  // missing parts now would only fail again.
  EXPECT_EQ(apply_api_event(state, ItemsLoaded{.result = fail(offline), .request = request}),
            message_effects("Offline - could not connect to server"));

  // Back: the list's answer brings one request for each, and only one.
  (void)show_all(state);
  const Effects back =
      apply_api_event(state, ItemsLoaded{.result = make_page(3, 100), .request = request + 1});
  // The repeated feed goes out as request 0, which is behind the counter by then. Its answer is
  // thus handled as stale: the sources are taken, and the list the user is looking at is left
  // alone.
  EXPECT_EQ(back, (Effects{.effects = {LoadBootstrap{.request = 0}, LoadUserData{}}}));
  (void)show_all(state);
  // Requests still under way have to be remembered, or each page that arrives in the meantime
  // would send both again.
  EXPECT_EQ(apply_api_event(state, ItemsLoaded{.result = make_page(3, 200), .request = request + 2}),
            Effects{})
      << "both are still out";

  Bootstrap feed;
  feed.sources = {make_source(3, "Site")};
  feed.items = make_items(5, 900);
  EXPECT_EQ(apply_api_event(state, BootstrapLoaded{.result = feed, .request = 0}), Effects{});
  EXPECT_EQ(state.sources, feed.sources);
  EXPECT_EQ(ids_of(state.items), (Ids{200, 201, 202})) << "the list is not the feed's";
  UserData library;
  library.collections = {make_collection(4, "Trip", "1", 1)};
  library.favorites = "1,2";
  library.favorites_count = 2;
  EXPECT_EQ(apply_api_event(state, UserDataLoaded{.result = library}), Effects{});
  EXPECT_EQ(state.collections, library.collections);
  EXPECT_EQ(state.favorites_count, 2u);
  (void)show_all(state);
  EXPECT_EQ(apply_api_event(state, ItemsLoaded{.result = make_page(3, 300), .request = request + 3}),
            Effects{})
      << "nothing is missing any more";
}

// A library that fails while the service answers would fail again: only a failure to reach
// the service is worth one more request, and the user hears of the failure once.
TEST(ApplyApiEvent, ALibraryIsAskedForAgainOnlyAfterTheServiceWasOutOfReach) {
  struct Row {
    const char* name;
    ApiError first;
    std::vector<ApiError> again;  // the answers to each request asked again
    std::size_t asked_again;
  };
  // A server error is not repeated. An offline failure earns one further request, and if that one
  // is offline too, another: with answers offline, offline and http_500 this makes two repeats
  // before it stops.
  const Row rows[] = {
      {"failing while the service is up", http_500, {}, 0},
      {"out of reach, then failing", offline, {http_500}, 1},
      {"out of reach twice", offline, {offline, http_500}, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AppState state;
    (void)sign_in_with_token(state, "tok");
    (void)apply_api_event(state, BootstrapLoaded{.result = bootstrap_of(3), .request = 1});
    EXPECT_EQ(apply_api_event(state, UserDataLoaded{.result = fail(row.first)}),
              message_effects("Offline - could not connect to server"));
    std::size_t asked = 0, toasts = 0;
    // Five successful lists are more than the two repeats expected at most, so a request sent too
    // often would show up in the count.
    for (int round = 0; round < 5; ++round) {
      const Effects listed = show_all(state);
      const std::uint64_t request = std::get<LoadItems>(listed.effects[0]).request;
      const Effects answered =
          apply_api_event(state, ItemsLoaded{.result = make_page(3, 100), .request = request});
      toasts += answered.messages.size();
      // An answer that does not ask for the library must ask for nothing else and say nothing
      // either.
      if (answered.effects != std::vector<Effect>{LoadUserData{}}) {
        EXPECT_EQ(answered, Effects{});
        continue;
      }
      // This also guards the index below: one request more than the row provides for ends the test
      // before again is read past its end.
      ASSERT_LT(asked, row.again.size());
      const Effects failed =
          apply_api_event(state, UserDataLoaded{.result = fail(row.again[asked])});
      toasts += failed.messages.size();
      asked += 1;
    }
    EXPECT_EQ(asked, row.asked_again);
    EXPECT_EQ(toasts, 0u);
  }
}

// An edit sent before Log Out and failing after it is no business of the signed-out state,
// nor of the next account's.
TEST(ApplyApiEvent, AnAnswerOfAnEarlierSessionChangesNothing) {
  AppState state = browsing_state();
  state.favorite_ids = {"1", "2"};
  state.favorites_count = 2;
  const Effects sent = remove_favorite(state, 2);
  ASSERT_EQ(sent.effects.size(), 1u);
  // The session has to be read before signing out, because signing out moves it on.
  const std::uint64_t asked_in = state.session;
  const EffectResult failed = failed_result(sent.effects[0], offline);

  (void)sign_out_state(state);
  const AppState signed_out = state;
  EXPECT_EQ(apply_api_event(state, failed, asked_in), Effects{});
  EXPECT_EQ(state, signed_out);

  (void)apply_api_event(state, SignedIn{.result = SignInResponse{.integration_token = "next"}},
                        state.session);
  const AppState next_account = state;
  EXPECT_EQ(apply_api_event(state, failed, asked_in), Effects{});
  EXPECT_EQ(state, next_account);
  EXPECT_TRUE(state.favorite_ids.empty());

  // The same answer in its own session is undone as ever.
  AppState same = browsing_state();
  same.favorite_ids = {"1", "2"};
  same.favorites_count = 2;
  (void)remove_favorite(same, 2);
  // The identical answer is applied when the session matches, which shows that it was dropped
  // above for its session and not for its content. The count goes from 2 to 1 and back to 2.
  EXPECT_EQ(apply_api_event(same, failed, same.session),
            message_effects("Offline - could not connect to server"));
  EXPECT_EQ(same.favorites_count, 2u);
}

TEST(ApplyApiEvent, TheUserLibraryReplacesTheLocalViewOrSignsOut) {
  AppState state = browsing_state();
  state.signing_in = true;
  state.favorite_ids = {"1"};
  UserData library;
  library.collections = {make_collection(4, "Trip", "1,2", 2)};
  // The comma-separated list is split in order, a repeated id is kept once and an empty entry
  // stays as an empty string, so "12,,15,12" becomes 12, "" and 15.
  library.favorites = "12,,15,12";
  library.favorites_count = 3;
  EXPECT_EQ(apply_api_event(state, UserDataLoaded{.result = library}), Effects{});
  EXPECT_EQ(state.favorite_ids, (std::vector<std::string>{"12", "", "15"}));
  EXPECT_EQ(state.favorites_count, 3u);
  EXPECT_EQ(state.collections, library.collections);
  EXPECT_FALSE(state.signing_in);

  // Any other failure than a rejected token keeps the user signed in without collections.
  EXPECT_EQ(apply_api_event(state, UserDataLoaded{.result = fail(http_500)}),
            message_effects("Offline - could not connect to server"));
  EXPECT_TRUE(state.collections.empty());
  EXPECT_TRUE(state.signed_in);

  state.ledger_entries = LedgerEntries{make_entry(make_item(9))};
  // A rejected token cannot be cured by asking again, so the stored token is cleared and the user
  // has to sign in anew.
  EXPECT_EQ(apply_api_event(state, UserDataLoaded{.result = fail(rejected)}),
            (Effects{.messages = {"Please sign in again"}, .clear_token = true}));
  // Signing out resets the state to its defaults with two exceptions: the ledger entries are kept,
  // and the session moves on to 1 so that answers still under way no longer match.
  AppState signed_out;
  signed_out.ledger_entries = LedgerEntries{make_entry(make_item(9))};
  signed_out.session = 1;
  EXPECT_EQ(state, signed_out);
}

// The service answers such an edit with the complete list, which replaces the local one. Merging
// it would leave collection 4 in the list twice.
TEST(ApplyApiEvent, CollectionsEditsReplaceTheListOnSuccess) {
  AppState state = browsing_state();
  state.collections = {make_collection(4, "Trip", "", 0)};
  CollectionsList answer;
  answer.collections = {make_collection(4, "Trip", "", 0), make_collection(5, "Birds", "", 0)};
  EXPECT_EQ(
      apply_api_event(state, CollectionsEdited{.edit = collections_edit::Create{.title = "Birds"},
                                               .result = answer}),
      Effects{});
  EXPECT_EQ(state.collections, answer.collections);
}

}  // namespace
}  // namespace lumora
