// The header line of the grid's views: which views have one, its texts and buttons by the
// counts, its place above the columns, and what each button does with the list as it is when
// the click comes.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/command_fixture.hpp"
#include "grid/grid_fixture.hpp"
#include "lumora/app/ui/grid/view_header.hpp"
#include "ui/drawn_tree.hpp"
#include "support/ui_test_support.hpp"

namespace lumora::app {
namespace {

namespace fs = std::filesystem;
using testing::DrawnTree;
using testing::GridFixture;

Entry entry_of(std::uint64_t id) { return Entry{.item = Item{.id = id}}; }

void set_ledger(Lumora& view, std::size_t entries, std::size_t listed) {
  view.state.view_mode = lumora::view::Downloads{};
  view.state.ledger_entries.clear();
  for (std::size_t i = 0; i < entries; ++i) view.state.ledger_entries.push_back(entry_of(i + 1));
  view.state.items = testing::listed_photos(listed);
}

struct Header {
  std::vector<std::string> texts;  // title, subtitle, then the button labels
  std::vector<std::string> ids;    // the buttons'
  bool operator==(const Header&) const = default;
};

// The header is the child of "main" between its scrollbar and the columns row.
std::optional<Header> drawn_header(const uikit::Window& window) {
  const DrawnTree tree(window);
  const std::vector<int> children = tree.children(tree.find("main"));
  if (children.size() < 3) return std::nullopt;
  return Header{tree.texts(children[1]), tree.ids(children[1])};
}

TEST(ViewHeader, TitleSubtitleAndButtonsByViewAndCounts) {
  struct Row {
    const char* name;
    std::function<void(Lumora&)> setup;
    std::optional<Header> header;
  };
  const Row rows[] = {
      {"all, whatever its counts",
       [](Lumora& v) {
         v.state.favorites_count = 3;
         v.state.items = testing::listed_photos(4);
       },
       std::nullopt},
      {"search results",
       [](Lumora& v) {
         v.state.view_mode = lumora::view::SearchResults{};
         v.state.items = testing::listed_photos(4);
       },
       std::nullopt},
      {"favorites counted 0", [](Lumora& v) { v.state.view_mode = lumora::view::Favorites{}; },
       std::nullopt},
      {"favorites counted 1, nothing listed yet",
       [](Lumora& v) {
         v.state.view_mode = lumora::view::Favorites{};
         v.state.favorites_count = 1;
       },
       Header{{"Favorites", "1 photos", "Download", "Mood Board"},
              {"download-favorites", "moodboard-favorites"}}},
      {"downloads, none", [](Lumora& v) { set_ledger(v, 0, 0); }, std::nullopt},
      {"downloads, a search leaving 3 of 12", [](Lumora& v) { set_ledger(v, 12, 3); },
       Header{{"Downloads", "3 of 12 photos", "Copy Credits", "Mood Board", "Open Folder"},
              {"copy-credits", "moodboard-downloads", "open-downloads"}}},
      {"downloads, a search leaving none", [](Lumora& v) { set_ledger(v, 12, 0); },
       Header{{"Downloads", "0 of 12 photos", "Open Folder"}, {"open-downloads"}}},
      {"downloads, no search", [](Lumora& v) { set_ledger(v, 12, 12); },
       Header{{"Downloads", "12 photos", "Copy Credits", "Mood Board", "Open Folder"},
              {"copy-credits", "moodboard-downloads", "open-downloads"}}},
      {"source without a URL",
       [](Lumora& v) { v.state.view_mode = lumora::view::Source{.title = "Pexels", .id = 3}; },
       Header{{"Pexels", "Go to the site"}, {"visit-source"}}},
      {"collection of 0",
       [](Lumora& v) {
         v.state.collections = {Collection{.id = 7, .title = "Trip"}};
         v.state.view_mode = lumora::view::Collection{.id = 7};
         v.state.items = testing::listed_photos(2);
       },
       Header{{"Trip", "Edit"}, {"edit-collection"}}},
      {"collection of 250",
       [](Lumora& v) {
         v.state.collections = {Collection{.id = 7, .title = "Trip", .items_count = 250}};
         v.state.view_mode = lumora::view::Collection{.id = 7};
       },
       Header{{"Trip", "250 photos", "Download", "Mood Board", "Edit"},
              {"download-collection", "moodboard-collection", "edit-collection"}}},
      {"collection not in the list",
       [](Lumora& v) {
         v.state.collections = {Collection{.id = 8, .title = "Other", .items_count = 2}};
         v.state.view_mode = lumora::view::Collection{.id = 7};
       },
       std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    GridFixture grid({1200, 800});
    row.setup(grid.view());
    // The header does not look at the loading flags.
    grid.view().state.loading = true;
    grid.frame();
    const std::optional<Header> header = drawn_header(grid.window());
    ASSERT_EQ(header.has_value(), row.header.has_value());
    if (header) {
      EXPECT_EQ(*header, *row.header);
    }
  }
}

TEST(ViewHeader, SitsAboveTheColumnsWithTheButtonsAtTheRightEnd) {
  GridFixture grid({1200, 800});
  Lumora& view = grid.view();
  {
    view.state.collections = {Collection{.id = 7, .title = "Trip", .items_count = 250}};
    view.state.view_mode = lumora::view::Collection{.id = 7};
    view.state.items = testing::listed_photos(3);
    grid.frame();
    const DrawnTree tree(grid.window());
    const std::vector<int> children = tree.children(tree.find("main"));
    ASSERT_EQ(children.size(), 3u);
    // "main" starts at 210 and pads 10; the row adds its margins of 56 and 10.
    const uikit::Bounds header = tree.at(children[1]).bounds;
    EXPECT_EQ(header, (uikit::Bounds{{230, 66}, {950, 30}}));
    EXPECT_EQ(tree.at(children[2]).bounds.top(), 96) << "the columns row follows";

    uikit::TestWindow& window = grid.window();
    const auto download = window.bounds({"download-collection"});
    const auto mood = window.bounds({"moodboard-collection"});
    const auto edit = window.bounds({"edit-collection"});
    ASSERT_TRUE(download && mood && edit);
    EXPECT_EQ(edit->right(), header.right());
    EXPECT_EQ(mood->left(), download->right() + 5);
    EXPECT_EQ(edit->left(), mood->right() + 5);
    EXPECT_EQ(edit->size.height, 28);
    EXPECT_EQ(edit->top(), header.top() + 1) << "centred in the row";

    const auto pill = window.style({"edit-collection"});
    ASSERT_TRUE(pill);
    EXPECT_EQ(pill->style.background, uikit::hex(0x0076ff));
    window.move_to({"edit-collection"});
    EXPECT_EQ(window.style({"edit-collection"})->style.background, uikit::hex(0x00a5ff));
    // The title in Lato Black over the subtitle's smaller grey, both at their bottom edges.
    const int title = children[1] + 2;
    const int subtitle_box = title + 1;
    ASSERT_EQ(tree.at(title).text, "Trip");
    EXPECT_EQ(tree.at(subtitle_box + 1).text, "250 photos");
    EXPECT_EQ(tree.at(subtitle_box).bounds.bottom(), tree.at(title).bounds.bottom());
    EXPECT_EQ(tree.at(title).bounds.left(), header.left());
  }
}

// A grid whose commands reach a loopback picture server, a download folder and a fake
// xdg-open.
struct ActingGrid : GridFixture {
  testing::ScratchDir dir;
  testing::FakeOpener opener{dir.path};
  std::unique_ptr<fake_service::FakeService> server = fake_service::FakeService::start();
  testing::RecordingPlatform& platform = shell.recording_platform;

  ActingGrid() : GridFixture({1200, 800}) {
    view().settings.download_folder = folder();
    view().download_client = *net::HttpClient::build("Lumora/4.1.0 (linux)");
  }
  fs::path folder() const { return dir.path / "Pictures"; }
  // Photos whose full file and preview the server gives.
  std::vector<Item> photos(std::initializer_list<std::uint64_t> ids) {
    std::vector<Item> items;
    for (const std::uint64_t id : ids) {
      Item item = testing::photo(id, server->base_url());
      item.preview_width = 40;
      item.preview_height = 30;
      const std::string picture = testing::png_bytes(40, 30);
      server->route("GET", "/full/" + std::to_string(id), testing::body(picture));
      server->route("GET", "/preview/" + std::to_string(id), testing::body(picture));
      items.push_back(std::move(item));
    }
    return items;
  }
  std::vector<std::string> toasts() { return testing::toast_texts(view()); }
  bool pump_toasts(std::size_t count) {
    return testing::pump_until(*bare.executor, [&] { return view().toasts.size() >= count; });
  }
  // Drawn, with the pictures in, so that the window stays clean until the next change.
  void draw() {
    frame();
    window().frame();
  }
  std::size_t photos_in(const fs::path& folder) const {
    if (!fs::is_directory(folder)) return 0;
    std::size_t count = 0;
    for (const auto& file : fs::directory_iterator(folder))
      count += file.path().extension() == ".jpg";
    return count;
  }
};

TEST(ViewHeaderClicks, FavoritesAndCollectionDownloadAndBoardTheListedPhotos) {
  ActingGrid grid;
  Lumora& view = grid.view();
  // 100 favourites, of which one page is listed: the buttons act on what is listed.
  view.state.view_mode = lumora::view::Favorites{};
  view.state.favorites_count = 100;
  view.state.items = grid.photos({1, 2, 3});
  grid.draw();
  grid.window().click({"download-favorites"});
  EXPECT_EQ(grid.toasts().front(),
            "Favorites would be downloaded to " + (grid.folder() / "Favorites").string());
  ASSERT_TRUE(grid.pump_toasts(2));
  EXPECT_EQ(grid.toasts()[1], "Download complete 3 photos");
  EXPECT_EQ(grid.photos_in(grid.folder() / "Favorites"), 3u);

  grid.window().click({"moodboard-favorites"});
  EXPECT_EQ(grid.toasts()[2], "Building mood board: 3 photos");
  ASSERT_TRUE(grid.pump_toasts(4));
  EXPECT_EQ(grid.toasts()[3], "Mood board saved: 3 photos");
  EXPECT_TRUE(fs::is_regular_file(grid.folder() / "Mood boards" / "Favorites" / "board.html"));

  view.toasts.clear();
  view.state.collections = {Collection{.id = 7, .title = "Trip", .items_count = 250}};
  view.state.view_mode = lumora::view::Collection{.id = 7};
  view.state.items = grid.photos({4, 5});
  grid.draw();
  grid.window().click({"download-collection"});
  EXPECT_EQ(grid.toasts().front(), "Collection Trip is currently being downloaded to " +
                                       (grid.folder() / "Trip").string());
  ASSERT_TRUE(grid.pump_toasts(2));
  EXPECT_EQ(grid.photos_in(grid.folder() / "Trip"), 2u);
  grid.window().click({"moodboard-collection"});
  EXPECT_EQ(grid.toasts()[2], "Building mood board: 2 photos");
  ASSERT_TRUE(grid.pump_toasts(4));
  EXPECT_TRUE(fs::is_regular_file(grid.folder() / "Mood boards" / "Trip" / "board.html"));

  // The collection left the list after the header was drawn: nothing at all.
  view.toasts.clear();
  grid.draw();
  view.state.collections.clear();
  grid.window().click({"download-collection"});
  grid.window().click({"moodboard-collection"});
  EXPECT_TRUE(grid.toasts().empty());
}

TEST(ViewHeaderClicks, DownloadsCreditsBoardAndFolderUseTheListAtClickTime) {
  ActingGrid grid;
  Lumora& view = grid.view();
  view.state.view_mode = lumora::view::Downloads{};
  std::vector<Item> listed = grid.photos({1, 2, 3});
  for (const Item& item : listed) view.state.ledger_entries.push_back(Entry{.item = item});
  view.state.items = listed;
  grid.draw();

  // The list shrinks after the header was drawn; the click reads it as it is then.
  view.state.items.pop_back();
  grid.window().click({"copy-credits"});
  ASSERT_EQ(grid.platform.clipboard.size(), 1u);
  EXPECT_EQ(std::count(grid.platform.clipboard[0].begin(), grid.platform.clipboard[0].end(), '\n'),
            1);
  EXPECT_EQ(grid.toasts(), (std::vector<std::string>{"Copied 2 credits to clipboard"}));

  grid.window().click({"moodboard-downloads"});
  EXPECT_EQ(grid.toasts()[1], "Building mood board: 2 photos");
  ASSERT_TRUE(grid.pump_toasts(3));
  EXPECT_TRUE(fs::is_regular_file(grid.folder() / "Mood boards" / "Downloads" / "board.html"));
  grid.opener.next_run();  // the board's reveal

  // The folder is made when missing and handed to the desktop.
  fs::remove_all(grid.folder());
  grid.window().click({"open-downloads"});
  EXPECT_TRUE(fs::is_directory(grid.folder()));
  const auto run = grid.opener.next_run();
  ASSERT_TRUE(run);
  EXPECT_EQ(*run, (std::vector<std::string>{grid.folder().string()}));
}

TEST(ViewHeaderClicks, EditOpensTheDialogAndTheSiteOpensOnlyWithAUrl) {
  ActingGrid grid;
  Lumora& view = grid.view();
  view.state.collections = {Collection{.id = 7, .title = "Trip"}};
  view.state.view_mode = lumora::view::Collection{.id = 7};
  grid.draw();
  grid.window().click({"edit-collection"});
  EXPECT_EQ(view.collection_dialog,
            (CollectionDialog{.kind = CollectionDialogKind::EditCollection, .collection_id = 7}));
  EXPECT_EQ(view.collection_name_input.text(), "Trip");

  view.collection_dialog.reset();
  view.state.view_mode = lumora::view::Source{.title = "Pexels", .id = 3};
  grid.draw();
  grid.window().click({"visit-source"});
  EXPECT_TRUE(grid.platform.opened.empty());
  EXPECT_TRUE(grid.toasts().empty());

  view.state.view_mode =
      lumora::view::Source{.title = "Pexels", .url = "https://pexels.test/", .id = 3};
  grid.draw();
  grid.window().click({"visit-source"});
  EXPECT_EQ(grid.platform.opened, (std::vector<std::string>{"https://pexels.test/"}));
}

}  // namespace
}  // namespace lumora::app
