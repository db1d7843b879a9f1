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

#include "grid/grid_fixture.hpp"
#include "lumora/app/ui/grid/view_header.hpp"
#include "support/ui_test_support.hpp"
#include "test_support/files.hpp"
#include "ui/drawn_tree.hpp"

namespace lumora::app {
namespace {

namespace fs = std::filesystem;
using testing::DrawnTree;
using testing::GridFixture;

// Sets just the item's id and leaves the other members at their defaults, which is enough where
// only the number of ledger entries matters.
Entry entry_of(std::uint64_t id) { return Entry{.item = Item{.id = id}}; }

// Sets the two counts of the downloads view apart from each other: the ledger gives the total and
// the listed photos what a search left of it. With 12 and 3 the subtitle reads "3 of 12 photos",
// with 12 and 12 it reads "12 photos".
void set_ledger(Lumora& view, std::size_t entries, std::size_t listed) {
  view.core.state.view_mode = lumora::view::Downloads{};
  std::vector<Entry> ledger;
  // Ids run from 1, so no two entries share one.
  for (std::size_t i = 0; i < entries; ++i) ledger.push_back(entry_of(i + 1));
  view.core.state.ledger_entries = LedgerEntries(std::move(ledger));
  view.core.state.items = testing::listed_photos(listed);
}

// The drawn header in a form that compares as a whole. Both lists keep their drawn order, so a
// swapped, missing or extra button makes the comparison fail.
struct Header {
  std::vector<std::string> texts;  // title, subtitle, then the button labels
  std::vector<std::string> ids;    // the buttons'
  bool operator==(const Header&) const = default;
};

// The header is the child of "main" between its scrollbar and the columns row.
std::optional<Header> drawn_header(const uikit::Window& window) {
  const DrawnTree tree(window);
  const std::vector<int> children = tree.children(tree.find("main"));
  // Without a header "main" holds fewer than three children. The check has to come before
  // children[1] is read, which would then be another part of the view or out of range.
  if (children.size() < 3) return std::nullopt;
  return Header{tree.texts(children[1]), tree.ids(children[1])};
}

// Each row gets a grid of its own, so no count or view carries over from the row before. The texts
// and the button ids are compared together with the presence of the header.
TEST(ViewHeader, TitleSubtitleAndButtonsByViewAndCounts) {
  struct Row {
    const char* name;
    // Changes the state before the first frame is drawn.
    std::function<void(Lumora&)> setup;
    // Empty when the view must have no header at all, which is not the same as a header without
    // buttons.
    std::optional<Header> header;
  };
  const Row rows[] = {
      {"all, whatever its counts",
       [](Lumora& v) {
         // The view mode stays as the fixture starts it. Both counts are above 0, so a missing
         // header comes from the view and not from an empty list.
         v.core.state.favorites_count = 3;
         v.core.state.items = testing::listed_photos(4);
       },
       std::nullopt},
      {"search results",
       [](Lumora& v) {
         // Four photos are listed here too, and still no header is drawn.
         v.core.state.view_mode = lumora::view::SearchResults{};
         v.core.state.items = testing::listed_photos(4);
       },
       std::nullopt},
      {"favorites counted 0", [](Lumora& v) { v.core.state.view_mode = lumora::view::Favorites{}; },
       std::nullopt},
      {"favorites counted 1, nothing listed yet",
       [](Lumora& v) {
         v.core.state.view_mode = lumora::view::Favorites{};
         // The count alone brings the header and both buttons, although the list is still empty.
         // The subtitle has no singular form: 1 gives "1 photos".
         v.core.state.favorites_count = 1;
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
       [](Lumora& v) { v.core.state.view_mode = lumora::view::Source{.title = "Pexels", .id = 3}; },
       Header{{"Pexels", "Go to the site"}, {"visit-source"}}},
      {"collection of 0",
       [](Lumora& v) {
         // The collection counts 0 while two photos are listed below. The expected header has no
         // subtitle, no download and no mood board, so the collection's own count decides and not
         // the list.
         v.core.state.collections = {Collection{.id = 7, .title = "Trip"}};
         v.core.state.view_mode = lumora::view::Collection{.id = 7};
         v.core.state.items = testing::listed_photos(2);
       },
       Header{{"Trip", "Edit"}, {"edit-collection"}}},
      {"collection of 250",
       [](Lumora& v) {
         // The reverse of the row before: nothing is listed by this row, but the count of 250
         // gives the subtitle and all three buttons.
         v.core.state.collections = {Collection{.id = 7, .title = "Trip", .items_count = 250}};
         v.core.state.view_mode = lumora::view::Collection{.id = 7};
       },
       Header{{"Trip", "250 photos", "Download", "Mood Board", "Edit"},
              {"download-collection", "moodboard-collection", "edit-collection"}}},
      {"collection not in the list",
       [](Lumora& v) {
         // The view asks for collection 7 and the list knows only 8, so there is no title to show
         // and the header is left out.
         v.core.state.collections = {Collection{.id = 8, .title = "Other", .items_count = 2}};
         v.core.state.view_mode = lumora::view::Collection{.id = 7};
       },
       std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    GridFixture grid({1200, 800});
    row.setup(grid.view());
    // The header does not look at the loading flags.
    grid.view().core.state.loading = true;
    grid.frame();
    const std::optional<Header> header = drawn_header(grid.window());
    // Presence is settled first, because both optionals are dereferenced below.
    ASSERT_EQ(header.has_value(), row.header.has_value());
    if (header) {
      EXPECT_EQ(*header, *row.header);
    }
  }
}

// Checks the geometry in numbers for the fullest collection header, the one with a subtitle and
// three buttons.
TEST(ViewHeader, SitsAboveTheColumnsWithTheButtonsAtTheRightEnd) {
  GridFixture grid({1200, 800});
  Lumora& view = grid.view();
  {
    view.core.state.collections = {Collection{.id = 7, .title = "Trip", .items_count = 250}};
    view.core.state.view_mode = lumora::view::Collection{.id = 7};
    view.core.state.items = testing::listed_photos(3);
    grid.frame();
    const DrawnTree tree(grid.window());
    const std::vector<int> children = tree.children(tree.find("main"));
    // Exactly three, so that children[1] is the header and children[2] the columns row.
    ASSERT_EQ(children.size(), 3u);
    // "main" starts at 210 and pads 10; the row adds its margins of 56 and 10.
    const uikit::Bounds header = tree.at(children[1]).bounds;
    // Left is 210 + 10 + 10 = 230 and top is 10 + 56 = 66. The right edge, 230 + 950 = 1180, ends
    // 20 before the window's 1200.
    EXPECT_EQ(header, (uikit::Bounds{{230, 66}, {950, 30}}));
    // The header ends at 66 + 30 = 96, so there is no gap between it and the columns.
    EXPECT_EQ(tree.at(children[2]).bounds.top(), 96) << "the columns row follows";

    uikit::TestWindow& window = grid.window();
    const auto download = window.bounds({"download-collection"});
    const auto mood = window.bounds({"moodboard-collection"});
    const auto edit = window.bounds({"edit-collection"});
    ASSERT_TRUE(download && mood && edit);
    EXPECT_EQ(edit->right(), header.right());
    // The gaps are measured from the neighbouring button, so the test does not depend on how wide
    // a label is drawn.
    EXPECT_EQ(mood->left(), download->right() + 5);
    EXPECT_EQ(edit->left(), mood->right() + 5);
    EXPECT_EQ(edit->size.height, 28);
    // A button of 28 in a row of 30 leaves 2, which is 1 above and 1 below.
    EXPECT_EQ(edit->top(), header.top() + 1) << "centred in the row";

    const auto pill = window.style({"edit-collection"});
    ASSERT_TRUE(pill);
    EXPECT_EQ(pill->style.background, uikit::hex(0x0076ff));
    window.move_to({"edit-collection"});
    // The style is asked for again after the pointer moved onto the button, to tell the hovered
    // colour from the resting one above.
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

// A title longer than the row has room for keeps to the row's one line, cut before the
// subtitle and the buttons, and the columns stay where they were: up to the name field's limit.
TEST(ViewHeader, ALongTitleKeepsToTheRowsOneLine) {
  struct Row {
    const char* name;
    std::size_t length;
    std::uint32_t items;  // the collection's: a subtitle and three buttons when not 0
    bool source;          // a source's view: the title and "Go to the site"
  };
  const Row rows[] = {
      {"119 characters, with a subtitle", 119, 250, false},
      {"300 characters, Edit alone", 300, 0, false},
      {"the name field's limit", 32767, 3, false},
      {"a source's long title", 300, 0, true},
  };
  // Draws a frame and returns the bounds of the title, found by the same index step of 2 as in the
  // test above.
  const auto title_bounds = [](GridFixture& grid) {
    grid.frame();
    const DrawnTree tree(grid.window());
    return tree.at(tree.children(tree.find("main"))[1] + 2).bounds;
  };
  // A short title serves as the measure. Its top and height are compared with those of the long
  // ones, so no font height has to be written down here.
  GridFixture short_one({1200, 800});
  short_one.view().core.state.collections = {Collection{.id = 7, .title = "Trip"}};
  short_one.view().core.state.view_mode = lumora::view::Collection{.id = 7};
  const uikit::Bounds one_line = title_bounds(short_one);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    GridFixture grid({1200, 800});
    Lumora& view = grid.view();
    std::string title;
    while (title.size() < row.length) title += "Long way home ";
    // The loop adds whole phrases of 14 characters and may overshoot: for 119 it stops at 126, and
    // this cuts the text to the exact length. The blanks in it would give a wrapping text places
    // to break.
    title.resize(row.length);
    view.core.state.collections = {Collection{.id = 7, .title = title, .items_count = row.items}};
    if (row.source) {
      // The URL is empty, yet the "Go to the site" button is drawn and takes its room from the
      // title.
      view.core.state.view_mode = lumora::view::Source{.title = title, .url = {}, .id = 3};
    } else {
      view.core.state.view_mode = lumora::view::Collection{.id = 7};
    }
    view.core.state.items = testing::listed_photos(row.items == 0 ? 0 : 3);
    grid.frame();
    const DrawnTree tree(grid.window());
    const std::vector<int> children = tree.children(tree.find("main"));
    ASSERT_GE(children.size(), 3u);
    const uikit::Bounds header = tree.at(children[1]).bounds;
    // The same box as with the title "Trip" in the test above, so the length of the title does not
    // move or grow the header.
    EXPECT_EQ(header, (uikit::Bounds{{230, 66}, {950, 30}}));
    EXPECT_EQ(tree.at(children[2]).bounds.top(), 96) << "the columns row stays";
    const int title_at = children[1] + 2;
    // The node keeps the whole text even when it is drawn narrower. The cut therefore shows in the
    // bounds and not in the string.
    ASSERT_EQ(tree.at(title_at).text, title);
    const uikit::Bounds drawn = tree.at(title_at).bounds;
    EXPECT_EQ(drawn.top(), one_line.top());
    EXPECT_EQ(drawn.size.height, one_line.size.height) << "one line, as a short title";
    // The leftmost button of the row, which is where the title and the subtitle have to end. It
    // depends on the view and on whether the collection counts any photos.
    const char* first_button = row.source  ? "visit-source"
                               : row.items ? "download-collection"
                                           : "edit-collection";
    const auto button = grid.window().bounds({first_button});
    ASSERT_TRUE(button);
    // The small allowance absorbs rounding in the float layout.
    EXPECT_LE(drawn.right(), button->left() + 0.01f) << "over the buttons";
    if (row.items != 0) {
      const uikit::Bounds subtitle = tree.at(title_at + 1).bounds;
      EXPECT_FLOAT_EQ(subtitle.left(), drawn.right() + 10) << "the subtitle follows the cut title";
      EXPECT_LE(subtitle.right(), button->left() + 0.01f);
    }
  }
}

// A grid with a download folder whose buttons' jobs are kept.
struct ActingGrid : GridFixture {
  lumora::testing::TempDir dir;

  // The members are built before this body runs, so dir already exists when folder() reads it.
  ActingGrid() : GridFixture({1200, 800}) { view().core.settings.download_folder = folder(); }
  // Only names a folder inside the temporary one and does not create it.
  fs::path folder() const { return dir.path() / "Pictures"; }
  std::vector<Item> photos(std::initializer_list<std::uint64_t> ids) {
    std::vector<Item> items;
    for (const std::uint64_t id : ids) {
      Item item;
      item.id = id;
      // Both addresses carry the id, so no two photos with different ids share one.
      item.preview_url = "https://img.test/preview/" + std::to_string(id);
      item.full_url = "https://img.test/full/" + std::to_string(id);
      item.preview_width = 40;
      item.preview_height = 30;
      items.push_back(std::move(item));
    }
    return items;
  }
  // The texts stand oldest first, which is why the tests below can pick a later toast by its
  // index.
  std::vector<std::string> toasts() { return testing::toast_texts(view()); }
  // Drawn, so that the window stays clean until the next change; the frame's steps are dropped.
  void draw() {
    frame();
    window().frame();
    (void)steps();
  }
};

// The photos of a kept export, in board order.
std::vector<std::uint64_t> board_ids(const step::ExportMoodBoard& board) {
  std::vector<std::uint64_t> ids;
  // The credit is left out, as only the choice and the order of the photos are compared.
  for (const auto& [item, credit] : board.photos) ids.push_back(item.id);
  return ids;
}

std::vector<std::uint64_t> ids_of(const std::vector<Item>& items) {
  std::vector<std::uint64_t> ids;
  for (const Item& item : items) ids.push_back(item.id);
  return ids;
}

TEST(ViewHeaderClicks, FavoritesAndCollectionDownloadAndBoardTheListedPhotos) {
  ActingGrid grid;
  Lumora& view = grid.view();
  // 100 favourites, of which one page is listed: the buttons act on what is listed.
  view.core.state.view_mode = lumora::view::Favorites{};
  // The count of 100 is there to differ from the three listed photos. A download of the favorites
  // as counted would not match the step expected below.
  view.core.state.favorites_count = 100;
  view.core.state.items = grid.photos({1, 2, 3});
  grid.draw();
  grid.window().click({"download-favorites"});
  EXPECT_EQ(grid.toasts(), (std::vector<std::string>{"Favorites would be downloaded to " +
                                                     (grid.folder() / "Favorites").string()}));
  // The job is kept as a step and not run, so the test can compare its photos and its folder,
  // which is named after the view.
  EXPECT_EQ(testing::steps_of<step::DownloadPhotos>(grid.steps()),
            (std::vector<step::DownloadPhotos>{
                {.items = view.core.state.items, .folder = grid.folder() / "Favorites"}}));
  // The job's answer: each photo recorded, then the count.
  msg::PhotosDownloaded done{.succeeded = 3};
  // The answer is put together by hand, with a file for each photo, because the kept job never
  // produces one.
  for (const Item& item : view.core.state.items) {
    done.downloaded.emplace_back(item,
                                 grid.folder() / "Favorites" / (std::to_string(item.id) + ".jpg"));
  }
  grid.t.send(done);
  EXPECT_EQ(grid.toasts()[1], "Download complete 3 photos");
  EXPECT_EQ(view.core.state.ledger_entries.size(), 3u);
  // One metadata step for each of the three recorded photos.
  EXPECT_EQ(testing::steps_of<step::WriteMetadata>(grid.steps()).size(), 3u);

  grid.window().click({"moodboard-favorites"});
  EXPECT_EQ(grid.toasts()[2], "Building mood board: 3 photos");
  std::vector<step::ExportMoodBoard> boards =
      testing::steps_of<step::ExportMoodBoard>(grid.steps());
  ASSERT_EQ(boards.size(), 1u);
  EXPECT_EQ(boards[0].board_folder, grid.folder() / "Mood boards" / "Favorites");
  EXPECT_EQ(boards[0].title, "Favorites");
  EXPECT_EQ(board_ids(boards[0]), (std::vector<std::uint64_t>{1, 2, 3}));
  // The test chooses this path for its answer; the point is that the same path comes back in the
  // step that reveals it.
  const fs::path html = boards[0].board_folder / "board.html";
  grid.t.send(msg::MoodBoardBuilt{.html_path = html, .photos = 3});
  EXPECT_EQ(grid.toasts()[3], "Mood board saved: 3 photos");
  EXPECT_EQ(testing::steps_of<step::OpenPath>(grid.steps()),
            (std::vector<step::OpenPath>{{.kind = ShellOpenKind::Reveal, .path = html}}));

  // Indexes into the toasts start at 0 again for the collection's part.
  view.core.toasts.clear();
  view.core.state.collections = {Collection{.id = 7, .title = "Trip", .items_count = 250}};
  view.core.state.view_mode = lumora::view::Collection{.id = 7};
  view.core.state.items = grid.photos({4, 5});
  grid.draw();
  grid.window().click({"download-collection"});
  EXPECT_EQ(grid.toasts().front(), "Collection Trip is currently being downloaded to " +
                                       (grid.folder() / "Trip").string());
  EXPECT_EQ(testing::steps_of<step::DownloadPhotos>(grid.steps()),
            (std::vector<step::DownloadPhotos>{
                {.items = view.core.state.items, .folder = grid.folder() / "Trip"}}));
  grid.window().click({"moodboard-collection"});
  EXPECT_EQ(grid.toasts()[1], "Building mood board: 2 photos");
  boards = testing::steps_of<step::ExportMoodBoard>(grid.steps());
  ASSERT_EQ(boards.size(), 1u);
  EXPECT_EQ(boards[0].board_folder, grid.folder() / "Mood boards" / "Trip");
  EXPECT_EQ(board_ids(boards[0]), (std::vector<std::uint64_t>{4, 5}));

  // The collection left the list after the header was drawn: nothing at all.
  view.core.toasts.clear();
  for (const char* button : {"download-collection", "moodboard-collection"}) {
    SCOPED_TRACE(button);
    // The collection is put back and drawn in each round, since the round before removed it and
    // the button has to exist to be clicked.
    view.core.state.collections = {Collection{.id = 7, .title = "Trip", .items_count = 250}};
    grid.draw();
    // No frame is drawn between this and the click, so the button is still there while its
    // collection is gone.
    view.core.state.collections.clear();
    grid.window().click({button});
    EXPECT_TRUE(grid.toasts().empty());
    // Taken once and kept, because reading the steps also takes them out: a second call would find
    // nothing and the second check would prove nothing.
    const std::vector<Step> after = grid.steps();
    EXPECT_TRUE(testing::steps_of<step::DownloadPhotos>(after).empty());
    EXPECT_TRUE(testing::steps_of<step::ExportMoodBoard>(after).empty());
  }
}

TEST(ViewHeaderClicks, DownloadsCreditsBoardAndFolderUseTheListAtClickTime) {
  ActingGrid grid;
  Lumora& view = grid.view();
  view.core.state.view_mode = lumora::view::Downloads{};
  std::vector<Item> listed = grid.photos({1, 2, 3});
  std::vector<Entry> ledger;
  for (const Item& item : listed) ledger.push_back(Entry{.item = item});
  view.core.state.ledger_entries = LedgerEntries(std::move(ledger));
  view.core.state.items = listed;
  grid.draw();

  // The list shrinks after the header was drawn; the click reads it as it is then.
  view.core.state.items.pop_back();
  grid.window().click({"copy-credits"});
  const std::vector<step::WriteClipboardText> copied =
      testing::steps_of<step::WriteClipboardText>(grid.steps());
  ASSERT_EQ(copied.size(), 1u);
  // One line break parts the two credits. With the three photos of the drawn list there would be
  // two.
  EXPECT_EQ(std::count(copied[0].text.begin(), copied[0].text.end(), '\n'), 1);
  EXPECT_EQ(grid.toasts(), (std::vector<std::string>{"Copied 2 credits to clipboard"}));

  grid.window().click({"moodboard-downloads"});
  EXPECT_EQ(grid.toasts()[1], "Building mood board: 2 photos");
  const std::vector<step::ExportMoodBoard> boards =
      testing::steps_of<step::ExportMoodBoard>(grid.steps());
  ASSERT_EQ(boards.size(), 1u);
  EXPECT_EQ(boards[0].board_folder, grid.folder() / "Mood boards" / "Downloads");
  // The board holds the listed photos in the order of the list.
  EXPECT_EQ(board_ids(boards[0]), ids_of(view.core.state.items));

  // The folder goes to the desktop (made there when missing).
  grid.window().click({"open-downloads"});
  // The download folder itself is opened as a folder, unlike a finished mood board, whose file is
  // revealed.
  EXPECT_EQ(testing::steps_of<step::OpenPath>(grid.steps()),
            (std::vector<step::OpenPath>{{.kind = ShellOpenKind::Folder, .path = grid.folder()}}));
}

// One grid goes through three views in turn, and each change of the state is drawn before the next
// click.
TEST(ViewHeaderClicks, EditOpensTheDialogAndTheSiteOpensOnlyWithAUrl) {
  ActingGrid grid;
  Lumora& view = grid.view();
  view.core.state.collections = {Collection{.id = 7, .title = "Trip"}};
  view.core.state.view_mode = lumora::view::Collection{.id = 7};
  grid.draw();
  grid.window().click({"edit-collection"});
  // The dialog carries the collection's id, and its name field below starts with the present
  // title.
  EXPECT_EQ(view.popups.collection_dialog,
            (CollectionDialog{.kind = CollectionDialogKind::EditCollection, .collection_id = 7}));
  EXPECT_EQ(view.controls.collection_name_input.text(), "Trip");

  // Closed by hand, as nothing in this test closes it with a click.
  view.popups.collection_dialog.reset();
  // The URL is left out and so empty. The button is drawn all the same, and a click on it gives
  // neither a step nor a toast.
  view.core.state.view_mode = lumora::view::Source{.title = "Pexels", .id = 3};
  grid.draw();
  grid.window().click({"visit-source"});
  EXPECT_TRUE(testing::steps_of<step::OpenUrl>(grid.steps()).empty());
  EXPECT_TRUE(grid.toasts().empty());

  // The same source with a URL, so the step that appears now comes from the URL alone.
  view.core.state.view_mode =
      lumora::view::Source{.title = "Pexels", .url = "https://pexels.test/", .id = 3};
  grid.draw();
  grid.window().click({"visit-source"});
  EXPECT_EQ(testing::steps_of<step::OpenUrl>(grid.steps()),
            (std::vector<step::OpenUrl>{{"https://pexels.test/"}}));
}

}  // namespace
}  // namespace lumora::app
