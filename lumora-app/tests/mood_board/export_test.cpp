/*
 * Runs the mood board export against a local fake HTTP service and reads the written folder back
 * from disk. The fixture starts the service, builds one HTTP client and hands out items whose
 * preview URLs point at that service. A test registers its routes first, then runs the export task
 * to its end, and only then checks the saved photos, the page, the credits and the pixels of the
 * collage. Other tests fetch a preview palette through the same client, or take the export's input
 * from a step that the command layer returns.
 */
#include "lumora/app/mood_board/export.hpp"

#include <gtest/gtest.h>

#include <QColor>

#include <unistd.h>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "fake_service/fake_service.hpp"
#include "lumora/api/net/runtime.hpp"
#include "lumora/app/commands/mood_board.hpp"
#include "lumora/app/http/image_cache.hpp"
#include "lumora/app/imaging/decode.hpp"
#include "lumora/app/imaging/preview_palette.hpp"
#include "lumora/core/moodboard/documents.hpp"
#include "shell/commands_fixture.hpp"
#include "test_support/files.hpp"
#include "test_support/run_task.hpp"
#include "uikit/test_support.hpp"

namespace lumora::app::mood_board {
namespace {

namespace fs = std::filesystem;
using imaging::RgbaImage;
using lumora::testing::read_bytes;
using lumora::testing::run_task;
using uikit::png;

// The content type is image/png whatever the bytes are, so a test can serve text under it and see
// that decoding, not the header, decides what reaches the board.
fake_service::Reply image_reply(std::string bytes) {
  return {.status = 200, .content_type = "image/png", .body = std::move(bytes)};
}

// Pixels lie row by row, four bytes each, with no gap between rows. In a 1240-wide image (48, 48)
// starts at byte (48 * 1240 + 48) * 4 = 238272. There is no range check, so x and y must lie
// inside the image. The channels widen to int so that a failed comparison prints numbers, not
// characters.
std::array<int, 4> pixel_at(const RgbaImage& image, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = image.pixels.data() + (std::size_t{y} * image.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

// The opaque canvas colour expected wherever no tile was painted.
const std::array<int, 4> grey = {244, 244, 244, 255};

class MoodBoardExport : public ::testing::Test {
 protected:
  // A fatal assertion here keeps the test body from running, so the tests use service_ and client_
  // without checking them again.
  void SetUp() override {
    service_ = fake_service::FakeService::start();
    ASSERT_TRUE(service_);
    auto client = net::HttpClient::build("Lumora/4.1.0 (linux)");
    ASSERT_TRUE(client);
    client_ = *client;
  }
  void TearDown() override {
    // A row may have taken the board folder's rights away.
    std::error_code ignored;
    // The error_code overload keeps a missing board folder from throwing. This runs before temp_
    // is destroyed, since members outlive TearDown.
    fs::permissions(root_ / "board", fs::perms::owner_all, ignored);
  }

  // Preview and full URL are the same, so one route serves either. The id also sets the file name
  // the tests look for: id 1 with extension "png" becomes 1.png. A path without a route is a way
  // to get a missing preview.
  std::pair<Item, ItemCredit> photo(std::uint64_t id, const std::string& path) {
    Item item;
    item.id = id;
    item.extension = "png";
    item.preview_url = service_->base_url() + path;
    item.full_url = item.preview_url;
    ItemCredit credit{.url = "https://example.org/p/" + std::to_string(id),
                      .author = "Ann",
                      .source = "Site",
                      .license = {}};
    return {item, credit};
  }

  // There are two layers to check: the optional is empty when run_task brought back no result, and
  // the inner Result holds the export's own failure. Tests therefore test `result && *result`
  // before they read the counts.
  std::optional<Result<MoodBoardResult>> export_board(BoardInput photos,
                                                      http::CacheFolder cache = nullptr,
                                                      std::string title = "Board") {
    return run_task(write_mood_board(root_ / "board", std::move(title), std::move(photos), client_,
                                     std::move(cache)));
  }

  // Uses EXPECT because a fatal assertion cannot stand in a function that returns a value. When
  // decoding fails the caller gets an empty image, which has no pixel to probe.
  RgbaImage board_png() {
    const std::string bytes = read_bytes(root_ / "board" / "board.png");
    Result<RgbaImage> image = imaging::decode_rgba(std::as_bytes(std::span(bytes)));
    EXPECT_TRUE(image);
    return image ? *image : RgbaImage{};
  }

  std::unique_ptr<fake_service::FakeService> service_;
  lumora::testing::TempDir temp_;
  // Initialised from temp_, so it must stay declared after it.
  const fs::path root_ = temp_.path();
  net::HttpClient client_;
};

TEST_F(MoodBoardExport, TilesAPreviewAndSkipsAMissingOne) {
  const std::string preview = png(600, 400, QColor(200, 30, 30));
  service_->route("GET", "/p/1.png", image_reply(preview));
  const BoardInput photos = {photo(1, "/p/1.png"), photo(2, "/p/2.png")};  // the second is 404

  const auto result = export_board(photos, nullptr, "Tom & Jerry <best>");
  ASSERT_TRUE(result && *result) << (result ? result->error().message : "");
  const fs::path folder = root_ / "board";
  EXPECT_EQ(**result,
            (MoodBoardResult{.html_path = folder / "board.html", .photos = 1, .skipped = 1}));

  // The folder keeps the served bytes unchanged; the scaling shows only in board.png.
  EXPECT_EQ(read_bytes(folder / "1.png"), preview);
  EXPECT_FALSE(fs::exists(folder / "2.png"));
  // Only the first photo is listed, so the page and the credits must both leave out the one that
  // was skipped.
  const std::vector<BoardPhoto> on_board = {{.file_name = "1.png", .credit = photos[0].second}};
  EXPECT_EQ(read_bytes(folder / "board.html"), build_board_html("Tom & Jerry <best>", on_board));
  EXPECT_EQ(read_bytes(folder / "credits.txt"),
            build_board_credits("Tom & Jerry <best>", on_board));

  // 600 x 400 becomes 560 x 373 at (48, 48), with the padding colour around it.
  const RgbaImage board = board_png();
  ASSERT_EQ(board.width, 1240u);
  // 400 * 560 / 600 is 373 after rounding, and a 48 margin above and below gives 48 + 373 + 48 =
  // 469.
  ASSERT_EQ(board.height, 469u);
  const std::array<int, 4> red = {200, 30, 30, 255};
  struct Probe {
    std::uint32_t x, y;
    std::array<int, 4> colour;
  };
  // The tile's last column is 48 + 560 - 1 = 607 and its last row 48 + 373 - 1 = 420. The probes
  // sit on both sides of each edge, so a shift or a size wrong by one pixel shows up.
  const Probe probes[] = {{48, 48, red},    {607, 420, red},  {300, 200, red},
                          {47, 48, grey},   {48, 47, grey},   {608, 420, grey},
                          {607, 421, grey}, {900, 200, grey}, {0, 0, grey}};
  for (const Probe& probe : probes) {
    SCOPED_TRACE(std::to_string(probe.x) + "," + std::to_string(probe.y));
    EXPECT_EQ(pixel_at(board, probe.x, probe.y), probe.colour);
  }
}

TEST_F(MoodBoardExport, BytesThatDoNotDecodeStayInTheFolderButOffTheBoard) {
  service_->route("GET", "/p/7.png", image_reply("<html>oops</html>"));
  // An empty body with a success status still leaves a file of zero bytes, unlike the 404 in the
  // test above, which leaves none. Both kinds count as skipped.
  service_->route("GET", "/p/8.png", fake_service::Reply{.status = 204, .content_type = ""});
  const auto result = export_board({photo(7, "/p/7.png"), photo(8, "/p/8.png")}, nullptr, "None");
  ASSERT_TRUE(result && *result) << (result ? result->error().message : "");
  EXPECT_EQ((*result)->photos, 0u);
  EXPECT_EQ((*result)->skipped, 2u);

  const fs::path folder = root_ / "board";
  EXPECT_EQ(read_bytes(folder / "7.png"), "<html>oops</html>");
  EXPECT_TRUE(fs::exists(folder / "8.png"));
  EXPECT_EQ(fs::file_size(folder / "8.png"), 0u);
  EXPECT_EQ(read_bytes(folder / "board.html"), build_board_html("None", {}));
  EXPECT_EQ(read_bytes(folder / "credits.txt"), "None\n\n");
  const RgbaImage board = board_png();
  // With no tiles only the two margins remain, 48 + 48 = 96 rows, at the same 1240 width as a
  // board with one photo.
  EXPECT_EQ(board, imaging::filled_image(1240, 96, canvas_colour));
}

TEST_F(MoodBoardExport, ReadsPreviewsFromTheImageCacheFirst) {
  const fs::path cache = root_ / "images";
  fs::create_directories(cache);
  const auto cached = photo(3, "/p/3.png");  // not served: only the cache has it
  const auto empty = photo(4, "/p/4.png");   // an empty cache file counts as missing
  // The cache file is found by the preview URL, so it must be the very URL the item carries,
  // including the service's base URL.
  std::ofstream(http::cache_file_path(cache, cached.first.preview_url), std::ios::binary)
      << png(560, 300, QColor(0, 0, 255));
  std::ofstream(http::cache_file_path(cache, empty.first.preview_url), std::ios::binary);
  service_->route("GET", "/p/4.png", image_reply(png(560, 200, QColor(0, 255, 0))));

  const auto result =
      export_board({cached, empty}, std::make_shared<const fs::path>(cache), "Cached");
  ASSERT_TRUE(result && *result) << (result ? result->error().message : "");
  EXPECT_EQ((*result)->photos, 2u);
  EXPECT_EQ((*result)->skipped, 0u);
  // A single request proves both halves: the cached photo never went to the network, and the empty
  // cache file did not stop the other from being fetched.
  const auto requests = service_->requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/p/4.png");
  const RgbaImage board = board_png();
  // Both images are already 560 wide. Column 100 falls in the first tile, while 700 lies past its
  // last column, 607, and so in the second, which shows that tiles follow the order of the input.
  EXPECT_EQ(pixel_at(board, 100, 100), (std::array<int, 4>{0, 0, 255, 255}));
  EXPECT_EQ(pixel_at(board, 700, 100), (std::array<int, 4>{0, 255, 0, 255}));
}

// A photo that cannot be stored fails the whole export, whereas one that cannot be fetched is
// merely skipped. Each row blocks the writing at a different place.
TEST_F(MoodBoardExport, AFolderThatCannotBeWrittenFailsWithoutACollage) {
  service_->route("GET", "/p/1.png", image_reply(png(60, 40, Qt::red)));
  struct Row {
    const char* name;
    std::function<void(const fs::path&)> prepare;
    bool needs_permissions;
  };
  const Row rows[] = {
      {"a read-only folder",
       [](const fs::path& folder) {
         fs::create_directories(folder);
         // Without the write right no file can be created inside; the execute right stays so that
         // the exists checks below can still look into the folder.
         fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
       },
       true},
      {"a folder standing where the photo goes",
       [](const fs::path& folder) { fs::create_directories(folder / "1.png"); }, false},
      {"a board folder that cannot be created",
       [](const fs::path& folder) {
         std::ofstream(folder, std::ios::binary) << "a file, not a folder";
       },
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Root writes into read-only folders anyway.
    if (row.needs_permissions && ::geteuid() == 0) continue;
    const fs::path folder = root_ / "board";
    std::error_code ignored;
    // Rights come back before the removal, because a read-only folder with content could not be
    // emptied. On the first pass there is no folder yet, hence the ignored error.
    fs::permissions(folder, fs::perms::owner_all, ignored);
    fs::remove_all(folder);
    row.prepare(folder);
    const auto result = export_board({photo(1, "/p/1.png")});
    ASSERT_TRUE(result);
    ASSERT_FALSE(*result);
    EXPECT_FALSE(result->error().message.empty());
    EXPECT_FALSE(fs::exists(folder / "board.png"));
    EXPECT_FALSE(fs::exists(folder / "board.html"));
    // A fatal assertion above returns before this line, which is why TearDown restores the rights
    // as well.
    fs::permissions(folder, fs::perms::owner_all, ignored);
  }
}

TEST_F(MoodBoardExport, ACanvasPastTheBoundIsAnExportError) {
  // 1 x 2240 stays 1 x 2240 in the decode box, and its 560-wide tile is 1,254,400 rows high.
  service_->route("GET", "/p/5.png", image_reply(png(1, 2240, Qt::blue)));
  const auto result = export_board({photo(5, "/p/5.png")});
  ASSERT_TRUE(result);
  ASSERT_FALSE(*result);
  EXPECT_NE(result->error().message.find("too large"), std::string::npos)
      << result->error().message;
  EXPECT_FALSE(fs::exists(root_ / "board" / "board.png"));
  // The photo was saved before the canvas was found too large, so it stays although the export
  // failed.
  EXPECT_TRUE(fs::exists(root_ / "board" / "5.png"));

  // The same bound guards the painter called on its own.
  const Result<void> painted =
      render_board_png({}, {}, 2992, (max_canvas_bytes / 4 / 2992) + 1, root_ / "huge.png");
  // The division gives the number of whole rows of 2992 four-byte pixels that fit the bound, and
  // one more row goes past it. With no photos passed in, the size alone is what makes the call
  // fail.
  EXPECT_FALSE(painted);
  EXPECT_FALSE(fs::exists(root_ / "huge.png"));
}

TEST_F(MoodBoardExport, PreviewPaletteComesFromTheCacheOrTheNetwork) {
  service_->route("GET", "/p/9.png", image_reply(png(30, 20, QColor(0, 171, 255))));
  service_->route("GET", "/p/10.png", fake_service::Reply{.status = 404, .body = "not found"});
  const fs::path cache = root_ / "images";
  fs::create_directories(cache);
  const std::string cached_url = service_->base_url() + "/p/11.png";
  // No route serves 11.png, so a palette for it can only come from this file.
  std::ofstream(http::cache_file_path(cache, cached_url), std::ios::binary)
      << png(8, 8, QColor(10, 20, 30));

  struct Row {
    const char* name;
    std::string url;
    http::CacheFolder cache;
    std::optional<imaging::Palette> expected;  // none: an error
  };
  // Each picture that decodes has a single flat colour, so its palette is expected to hold exactly
  // that one entry.
  const Row rows[] = {
      {"fetched", service_->base_url() + "/p/9.png", nullptr, imaging::Palette{{0, 171, 255}}},
      {"an error page does not decode", service_->base_url() + "/p/10.png", nullptr, {}},
      {"from the cache", cached_url, std::make_shared<const fs::path>(cache),
       imaging::Palette{{10, 20, 30}}},
      {"nothing listens", "http://127.0.0.1:1/p.png", nullptr, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto palette = run_task(imaging::fetch_preview_task(row.url, client_, row.cache));
    ASSERT_TRUE(palette);
    // Fatal, so that the dereference below is reached only when both sides hold a palette.
    ASSERT_EQ(palette->has_value(), row.expected.has_value());
    if (row.expected) {
      EXPECT_EQ(**palette, *row.expected);
    }
  }
}

TEST_F(MoodBoardExport, TheCommandsBoardCreditsFromTheStateInAFolderNamedAfterTheTitle) {
  service_->route("GET", "/p/1.png", image_reply(png(60, 40, Qt::red)));
  app::testing::CommandView c;
  AppState& state = c.state();
  state.sources = {Source{.id = 9, .title = "Site", .url = {}}};
  Item item = photo(1, "/p/1.png").first;
  // Matches the id of the source in the state, which is where the credit's "Site" has to come
  // from: the ItemCredit that photo() made is dropped above.
  item.source_id = 9;
  item.link = "https://example.org/p/1";
  state.items = {item};
  state.collections = {Collection{.id = 5, .title = "a/b: c"}};
  // The command exports the collection in view, so this id must be that of the collection above.
  state.view_mode = lumora::view::Collection{.id = 5};

  // The update only returns the steps it wants done; the test carries out the export itself
  // further down.
  const ShellEffects asked = c.t.update(msg::BuildMoodBoard{BoardOf::Collection});
  const auto exports = app::testing::steps_of<step::ExportMoodBoard>(asked.steps);
  ASSERT_EQ(exports.size(), 1u);
  const step::ExportMoodBoard& board = exports[0];
  EXPECT_EQ(board.board_folder, mood_board_folder(c.folder(), "a/b: c"));
  // The title holds a slash, yet the folder must be a direct child of "Mood boards" and not a
  // nested path. The title inside credits.txt keeps its characters as they are.
  EXPECT_EQ(board.board_folder.parent_path(), c.folder() / "Mood boards");
  const auto result =
      run_task(write_mood_board(board.board_folder, board.title, board.photos, client_, nullptr));
  ASSERT_TRUE(result && *result) << (result ? result->error().message : "");
  EXPECT_EQ((*result)->photos, 1u);
  EXPECT_EQ(read_bytes(board.board_folder / "credits.txt"),
            "a/b: c\n\nPhoto from Site \u2014 https://example.org/p/1\n");
}

}  // namespace
}  // namespace lumora::app::mood_board
