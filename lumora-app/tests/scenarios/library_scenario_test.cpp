// The user's library as a user builds it (scenario_fixture.hpp): a favourite from the item
// view, a new collection filled by dragging photos onto its sidebar row, the bulk bar's
// collection menu and download, the Downloads view searched with the service gone, and a mood
// board of the favourites.

#include "scenario_fixture.hpp"

#include <nlohmann/json.hpp>

#include <QImage>
#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "lumora/app/mood_board/export.hpp"
#include "lumora/app/shell/toast.hpp"
#include "lumora/core/downloads/metadata.hpp"
#include "lumora/core/ledger/ledger.hpp"
#include "lumora/core/moodboard/layout.hpp"
#include "lumora/core/records/item_helpers.hpp"
#include "lumora/core/state/library.hpp"
#include "shell/services.hpp"
#include "test_support/files.hpp"
#include "ui/drawn_tree.hpp"

namespace lumora::app::testing {
namespace {

namespace fs = std::filesystem;

// Plays two user journeys through the running program and compares what the program shows with
// what the fake service holds and what lands on disk. The helpers turn item ids into element ids,
// read the account, the toasts and the drawn texts, and count requests. In the first journey the
// steps lean on each other: photos chosen at the start are favoured, dragged, collected,
// downloaded and at last searched, so the service may stop only after the last check that asks it.
// The second takes the favourites in list order and holds the collage, page and credits to that
// order.
uikit::IdPath card(std::uint64_t id) { return {uikit::id("card", id)}; }
uikit::IdPath tick(std::uint64_t id) { return {uikit::id("select", id)}; }

// The demo account as the service keeps it, read from the service's own library.
struct ServiceAccount {
  std::set<std::uint64_t> favorites;
  std::map<std::string, std::set<std::uint64_t>> collections;  // by title
};

// Splits at commas and skips empty pieces: "7,,9" gives {7, 9} and an empty text gives an empty
// set. As a set, the result ignores order and repeats. A piece that does not start with a number
// makes stoull throw.
std::set<std::uint64_t> id_set(const std::string& text) {
  std::set<std::uint64_t> ids;
  std::istringstream in(text);
  for (std::string piece; std::getline(in, piece, ',');) {
    if (!piece.empty()) ids.insert(std::stoull(piece));
  }
  return ids;
}

// Asks the library object directly, not through the program's client, so the answer is independent
// of what the view believes. Each call is a fresh snapshot, which lets a wait poll it. The service
// must be running, since s.service() dereferences it.
ServiceAccount service_account(Scenario& s) {
  fake_service::PhotoLibrary& library = s.service().library();
  const fake_service::ServiceRequest request{
      .method = "GET",
      .path = "/api/v2/endpoint/user.json",
      .params = {{"integration_token", library.token_of(demo_email)}}};
  const fake_service::ServiceReply reply = library.handle(request, s.service().base_url());
  // An ASSERT cannot stand in a function that returns a value, so a bad status is recorded with
  // its body and the code goes on to parse it; a body without the expected fields then throws.
  EXPECT_EQ(reply.status, 200) << reply.body;
  const nlohmann::json body = nlohmann::json::parse(reply.body);
  ServiceAccount account{.favorites = id_set(body.at("favorites").get<std::string>()),
                         .collections = {}};
  for (const nlohmann::json& collection : body.at("collections")) {
    // Keyed by title: if two collections shared one, the later would replace the earlier here.
    account.collections[collection.at("title").get<std::string>()] =
        id_set(collection.at("items_flat").get<std::string>());
  }
  return account;
}

// Compares whole paths, so collection 1 does not also count the requests of collection 12. With
// the service stopped the list of paths is empty and the count is 0.
std::size_t requests_to(const Scenario& s, const std::string& path) {
  const std::vector<std::string> paths = s.request_paths();
  return static_cast<std::size_t>(std::count(paths.begin(), paths.end(), path));
}

std::string add_item_path(std::uint64_t collection_id) {
  return "/api/v2/collections/" + std::to_string(collection_id) + "/add_item.json";
}

// Matches the whole message, and only among the toasts the view still holds; one that has been
// removed is no longer found, so ask soon after the action or inside a wait.
bool toast_says(const Lumora& view, std::string_view text) {
  return std::any_of(view.core.toasts.begin(), view.core.toasts.end(),
                     [&](const Toast& toast) { return toast.message == text; });
}

// Returns a copy of the first match, so a result kept across later waits stays valid when the
// view's own list changes. Such a copy also keeps its old count; look the collection up again to
// see a new one.
std::optional<Collection> collection_titled(const Lumora& view, std::string_view title) {
  for (const Collection& collection : view.core.state.collections) {
    if (collection.title == title) return collection;
  }
  return std::nullopt;
}

// The texts drawn inside an element: a sidebar row's label and badge.
std::vector<std::string> drawn_texts(Scenario& s, const std::string& dumped_id) {
  // The result is dropped on purpose: shown() draws a frame when the window is dirty, so the tree
  // below does not describe an older one.
  s.shown({"main"});  // a fresh frame
  const DrawnTree tree(s.window());
  const int node = tree.find(dumped_id);
  // A marker instead of an empty list keeps a missing element apart from one without texts, and it
  // shows up in the failed comparison.
  if (node < 0) return {"(not drawn)"};
  return tree.texts(node);
}

// Both the author and the name can be missing; this must hold before *item.author->name is read.
bool has_author(const Item& item) { return item.author && item.author->name; }

// A final newline adds no extra line, while blank lines inside are kept: "a\n\nb\n" gives "a", ""
// and "b". The count of the credits relies on both.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(Scenario, FavouriteCollectDragDownloadAndSearchDownloadsOffline) {
  run_scenario("library", [](Scenario& s) {
    // A failed ASSERT in here returns from this lambda alone; run_program still settles and ends
    // the run in order.
    s.run_program([&] {
      s.sign_in_with_demo_account();
      s.resize_window(scenario_display);  // room for the photos of every step on one screen
      ASSERT_TRUE(s.grid_arrived());
      // grid_arrived() does not look at the account's counts, so they are waited for on their own.
      // The 8 favourites are the base for the 9 expected later.
      ASSERT_TRUE(s.wait_until([&] {
        return s.view().core.state.favorites_count == 8 &&
               s.view().core.state.collections.size() == 2;
      }));
      const std::optional<Collection> travel = collection_titled(s.view(), "Travel");
      ASSERT_TRUE(travel);
      // Taken before anything is added: it rules out photos already in "Travel" and later forms
      // the base of the expected set.
      const std::set<std::uint64_t> in_travel = id_set(travel->items_flat);
      s.shot("feed");

      // Photos of the first page for each step: one to favour, three to drag, three for the
      // bar, the last three with photographers of different names and none in "Travel".
      const std::set<std::uint64_t> favourites = service_account(s).favorites;
      std::optional<std::uint64_t> liked;
      std::vector<std::uint64_t> dragged;
      std::vector<Item> collected;
      std::set<std::string> names;
      for (const Item& item : s.view().core.state.items) {
        // Its tick and its centre on the screen, above the place of the bulk bar.
        const std::optional<uikit::Bounds> box = s.window().bounds(card(item.id));
        const float bar_top = s.window().viewport().height - 80;
        // With a viewport 900 high, bar_top is 820. A card 200 high with its top at 700 has its
        // centre at 800 and is taken; with its top at 740 the centre is at 840, where the bulk bar
        // could receive the pointer instead.
        if (!box || box->top() < 0 || box->top() + box->size.height / 2 > bar_top) continue;
        // A photo that is a favourite already could not raise the count from 8 to 9.
        if (favourites.contains(item.id)) continue;
        if (!liked) {
          liked = item.id;
        } else if (dragged.size() < 3) {
          dragged.push_back(item.id);
        } else if (collected.size() < 3 && has_author(item) && !in_travel.contains(item.id) &&
                   names.insert(*item.author->name).second) {
          // The name is inserted last in the condition, so only a photo that passed the other
          // tests uses one up, and a repeated name is refused. Different names let the later
          // search expect a single photo. The items are copied because the view's list changes
          // before they are last used.
          collected.push_back(item);
        }
      }
      ASSERT_TRUE(liked);
      ASSERT_EQ(dragged.size(), 3u);
      ASSERT_EQ(collected.size(), 3u);

      // A favourite from the item view.
      s.click(card(*liked));
      ASSERT_TRUE(s.wait_until([&] { return s.shown({"favorite"}); }));
      s.settle();
      s.shot("item-view");
      s.click({"favorite"});
      // The service and the view are waited for together, as either may show the change first.
      ASSERT_TRUE(s.wait_until([&] {
        return service_account(s).favorites.contains(*liked) &&
               s.view().core.state.favorites_count == 9;
      }));
      EXPECT_EQ(drawn_texts(s, "favorite"), std::vector<std::string>{"Unfavorite"});
      s.shot("favourited");
      s.click({"back"});
      ASSERT_TRUE(s.wait_until([&] { return s.shown(card(*liked)); }));
      // "favorites" is the sidebar row, one letter away from "favorite", the button of the item
      // view.
      EXPECT_EQ(drawn_texts(s, "favorites"), (std::vector<std::string>{"Favorites", "9"}));

      // A new collection through the sidebar's button and its dialog.
      const std::string title = "Autumn picks";
      s.click({"new-collection"});
      ASSERT_TRUE(s.shown({"modal"}));
      s.type(s.view().controls.collection_name_input, title);
      s.shot("new-collection");
      s.click({"ok"});
      ASSERT_TRUE(
          s.wait_until([&] { return collection_titled(s.view(), title) && !s.shown({"modal"}); }));
      // The new collection's id is known only now; the row's element id and the request path are
      // both built from it.
      const std::uint64_t picks = collection_titled(s.view(), title)->id;
      EXPECT_EQ(service_account(s).collections[title], std::set<std::uint64_t>{});
      s.shot("collection-made");

      // Three photos ticked and dragged onto its row.
      const std::string picks_row = "collection#" + std::to_string(picks);
      for (const std::uint64_t id : dragged) s.click(tick(id));
      EXPECT_EQ(s.view().core.state.selection,
                std::set<std::uint64_t>(dragged.begin(), dragged.end()));
      s.shot("three-ticked");
      // Only the second ticked card is held by the pointer; the other two must come along because
      // they are selected.
      s.drag(card(dragged[1]), {uikit::id("collection", picks)});
      ASSERT_TRUE(s.wait_until([&] {
        return service_account(s).collections[title] ==
                   std::set<std::uint64_t>(dragged.begin(), dragged.end()) &&
               collection_titled(s.view(), title)->items_count == 3;
      }));
      // One request per photo: a photo sent twice would leave the service's set the same and show
      // only in this count.
      EXPECT_EQ(requests_to(s, add_item_path(picks)), 3u);
      EXPECT_EQ(drawn_texts(s, picks_row), (std::vector<std::string>{title, "3"}));
      EXPECT_FALSE(s.view().core.state.opened_item) << "a drop is not a click";
      s.shot("dropped-on-collection");

      // Three others ticked and added to "Travel" through the bulk bar's menu.
      s.click({"bulk-clear"});
      ASSERT_TRUE(s.view().core.state.selection.empty());
      std::set<std::uint64_t> collected_ids;
      for (const Item& item : collected) {
        s.click(tick(item.id));
        collected_ids.insert(item.id);
      }
      ASSERT_EQ(s.view().core.state.selection, collected_ids);
      s.click({"bulk-collect"});
      ASSERT_TRUE(s.shown({"bulk-collections-menu"}));
      s.shot("bulk-collections-menu", Scenario::Themes::Both);
      s.click({uikit::id("bulk-collect", travel->id)});
      // Checked without a wait: the menu has to close with the click itself, not when the service
      // answers.
      EXPECT_FALSE(s.shown({"bulk-collections-menu"}));
      // Told once the service has answered all three.
      EXPECT_TRUE(s.wait_until([&] { return toast_says(s.view(), "Added 3 photos to Travel"); }));
      // None of the three was in "Travel" before, so the expected set grows by exactly three, and
      // its size serves as the expected badge count.
      std::set<std::uint64_t> travel_after = in_travel;
      travel_after.insert(collected_ids.begin(), collected_ids.end());
      ASSERT_TRUE(s.wait_until([&] {
        return service_account(s).collections["Travel"] == travel_after &&
               collection_titled(s.view(), "Travel")->items_count == travel_after.size();
      }));
      EXPECT_EQ(requests_to(s, add_item_path(travel->id)), 3u);
      EXPECT_EQ(s.view().core.state.selection, collected_ids) << "the bar stays";
      s.shot("added-to-travel");

      // The bar's Download: the photos, their metadata files and the ledger.
      s.click({"bulk-download"});
      ASSERT_TRUE(s.wait_until([&] { return toast_says(s.view(), "Download complete 3 photos"); }));
      const fs::path folder = s.home() / "Pictures";
      for (const Item& item : collected) {
        SCOPED_TRACE(item.id);
        const fs::path photo = folder / download_file_name(item);
        EXPECT_TRUE(fs::is_regular_file(photo)) << photo;
        const fs::path sidecar = metadata_sidecar_path(photo);
        // The sidecar is waited for, since the toast about the photos does not promise that it is
        // written yet.
        ASSERT_TRUE(s.wait_until([&] { return fs::is_regular_file(sidecar); })) << sidecar;
        const nlohmann::json metadata = nlohmann::json::parse(lumora::testing::read_bytes(sidecar));
        EXPECT_EQ(metadata.at("lumora_item_id").get<std::uint64_t>(), item.id);
        EXPECT_EQ(metadata.at("author").at("name").get<std::string>(), *item.author->name);
      }
      // A copy, so the file is later compared with the same entries that are checked here.
      const LedgerEntries entries = s.view().core.state.ledger_entries;
      ASSERT_EQ(entries.size(), 3u);
      std::set<std::uint64_t> entry_ids;
      for (const Entry& entry : entries) {
        entry_ids.insert(entry.item.id);
        // Each path is checked against the entry's own item, which leaves the order of the ledger
        // free; the set of ids then shows that the right three are there.
        EXPECT_EQ(entry.path, folder / download_file_name(entry.item));
      }
      EXPECT_EQ(entry_ids, collected_ids);
      ASSERT_TRUE(s.view().services->ledger_path);
      // The ledger is written off the UI thread, after the toast.
      const fs::path ledger = *s.view().services->ledger_path;
      EXPECT_TRUE(s.wait_until([&] { return load_ledger(ledger).entries == entries.to_vector(); }))
          << "the file holds " << load_ledger(ledger).entries.size() << " entries";
      s.shot("downloaded");

      // The Downloads view, then searched by a photographer with the service gone.
      s.click({"downloads"});
      ASSERT_TRUE(s.wait_until([&] {
        return std::holds_alternative<lumora::view::Downloads>(s.view().core.state.view_mode) &&
               s.view().core.state.items.size() == 3;
      }));
      ASSERT_TRUE(s.settle());
      EXPECT_EQ(drawn_texts(s, "downloads"), (std::vector<std::string>{"Downloads", "3"}));
      s.shot("downloads-view", Scenario::Themes::Both);

      // From here on s.service() must not be used, as it would dereference a null pointer.
      // Stopping before the typing means that no part of the search can be answered by the
      // service.
      s.stop_service();
      // Moves the virtual clock, so the toasts run out without the test sleeping that long.
      s.pass_time(toast_shown_for + toast_fades_for);  // the earlier toasts leave the search box
      // Refers to the test's own copy, not to the view's items, which the search narrows.
      const Item& wanted = collected[1];
      s.type_into({"search"}, s.view().controls.search_input, *wanted.author->name);
      s.shot("search-typed");
      s.press_enter_in(s.view().controls.search_input);
      ASSERT_TRUE(s.wait_until([&] { return listed_ids(s.view()).size() == 1; }));
      EXPECT_EQ(listed_ids(s.view()), std::vector<std::uint64_t>{wanted.id});
      EXPECT_TRUE(toast_says(s.view(), "Found 1 photos"));
      // The search filters the Downloads list in place and does not switch to another view.
      EXPECT_TRUE(std::holds_alternative<lumora::view::Downloads>(s.view().core.state.view_mode));
      ASSERT_TRUE(s.settle());
      s.shot("downloads-searched-offline");
    });
  });
}

TEST(Scenario, MoodBoardOfTheFavouritesWritesCollagePageAndCredits) {
  run_scenario("mood-board", [](Scenario& s) {
    // Made before the program starts and destroyed after it ends, so PATH leads to the fake for
    // the whole run and is then restored.
    const FakeXdgOpen desktop;  // the file manager the board folder is handed to
    s.run_program([&] {
      s.sign_in_with_demo_account();
      ASSERT_TRUE(s.grid_arrived());
      ASSERT_TRUE(s.wait_until([&] { return s.view().core.state.favorites_count == 8; }));

      s.click({"favorites"});
      // The mode, the end of loading and the item count are asked for together; the mode alone
      // could hold while the list is still being fetched.
      ASSERT_TRUE(s.wait_until([&] {
        const Lumora& v = s.view();
        return std::holds_alternative<lumora::view::Favorites>(v.core.state.view_mode) &&
               !v.core.state.loading && v.core.state.items.size() == 8 &&
               s.shown({"moodboard-favorites"});
      }));
      ASSERT_TRUE(s.settle());
      s.shot("favorites");
      // This copy fixes the order that the collage, the page and the credits are checked against.
      const std::vector<Item> photos = s.view().core.state.items;

      s.click({"moodboard-favorites"});
      // Not waited for: the first toast must be there as soon as the click is handled.
      EXPECT_TRUE(toast_says(s.view(), "Building mood board: 8 photos"));
      s.shot("building");
      ASSERT_TRUE(s.wait_until([&] { return toast_says(s.view(), "Mood board saved: 8 photos"); }));
      const fs::path board = s.home() / "Pictures" / "Mood boards" / "Favorites";
      // The fake runs as a process of its own and may finish after the toast. The match is on the
      // whole argument list: one run with the folder as its sole argument.
      ASSERT_TRUE(s.wait_until([&] {
        const auto runs = desktop.runs();
        return std::find(runs.begin(), runs.end(), std::vector<std::string>{board.string()}) !=
               runs.end();
      })) << "the board folder was not opened";
      s.shot("saved");

      // The collage: the masonry of the photos as they were decoded from the board's files.
      std::vector<PhotoSize> sizes;
      for (const Item& item : photos) {
        // Sizes come from decoding the saved files with the program's own decoder, because the
        // height of the layout depends on the pixels really placed, not on sizes stated in the
        // item.
        Result<imaging::RgbaImage> decoded = mood_board::decode_board_photo(
            lumora::testing::read_bytes(board / download_file_name(item)));
        ASSERT_TRUE(decoded) << item.id;
        sizes.push_back(PhotoSize{decoded->width, decoded->height});
      }
      const BoardLayout layout = layout_board(sizes, board_column_count(sizes.size()),
                                              board_column_width, board_gap, board_padding);
      s.keep_picture("collage", board / "board.png");
      const QImage collage(QString::fromStdString((board / "board.png").string()), "PNG");
      ASSERT_FALSE(collage.isNull());
      // A literal, unlike the height, which follows layout_board: changed layout constants that
      // alter the width are noticed here.
      EXPECT_EQ(collage.width(), 1824);
      EXPECT_EQ(static_cast<std::uint64_t>(collage.height()), layout.canvas_height);
      EXPECT_EQ(collage.pixelColor(10, 10), QColor(244, 244, 244)) << "the padding";
      const TileRect& first = layout.tiles.front();
      EXPECT_NE(collage.pixelColor(static_cast<int>(first.x + first.width / 2),
                                   static_cast<int>(first.y + first.height / 2)),
                QColor(244, 244, 244))
          << "the first photo painted in";

      // The page: every photo's file in list order, its photographer beside it.
      const std::string page = lumora::testing::read_bytes(board / "board.html");
      // Offset of the last image found. Offsets of 900 and then 1400 pass, 1400 and then 900 fail.
      std::size_t previous = 0;
      for (const Item& item : photos) {
        SCOPED_TRACE(item.id);
        const std::size_t at = page.find("<img src=\"" + download_file_name(item) + "\"");
        ASSERT_NE(at, std::string::npos);
        EXPECT_GT(at, previous) << "out of list order";
        previous = at;
        // Runs from the image to the end of its line, so the photographer must stand on that same
        // line; a name next to another photo does not count. Without a further newline it takes
        // the rest of the page.
        const std::string figure = page.substr(at, page.find('\n', at) - at);
        if (has_author(item)) {
          EXPECT_NE(figure.find(*item.author->name), std::string::npos);
        }
      }
      EXPECT_NE(page.find("<footer>8 photos"), std::string::npos);

      // The credits: the title, a blank line, one line per favourite in list order.
      const std::vector<std::string> credits =
          lines_of(lumora::testing::read_bytes(board / "credits.txt"));
      // For the 8 favourites this is 10 lines. It is an ASSERT because the lines are indexed
      // below: photo 0 is on credits[2], photo 7 on credits[9].
      ASSERT_EQ(credits.size(), 2 + photos.size());
      EXPECT_EQ(credits[0], "Favorites");
      EXPECT_EQ(credits[1], "");
      for (std::size_t i = 0; i < photos.size(); ++i) {
        SCOPED_TRACE(photos[i].id);
        EXPECT_TRUE(credits[2 + i].starts_with("Photo"));
        if (has_author(photos[i])) {
          EXPECT_NE(credits[2 + i].find(*photos[i].author->name), std::string::npos);
        }
      }
    });
  });
}

}  // namespace
}  // namespace lumora::app::testing
