/*
 * Writes a mood board folder: the photos' previews, board.png with all of them drawn, board.html
 * and credits.txt. write_mood_board is the coroutine that leads the rest: it takes each photo
 * through fetch_preview and decode_board_photo in turn, lays out those that decoded, has
 * render_board_png draw them and writes the documents last. A photo that cannot be fetched or
 * decoded is counted as skipped, while a failed file write or drawing ends the export with an
 * error.
 */
#include "lumora/app/mood_board/export.hpp"

#include <exception>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>

#include "lumora/api/net/runtime.hpp"
#include "lumora/app/http/caching_http_client.hpp"
#include "lumora/app/imaging/decode.hpp"
#include "lumora/app/imaging/resize.hpp"
#include "lumora/core/moodboard/documents.hpp"

namespace lumora::app::mood_board {

namespace {

Result<void> write_whole_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closed by hand because buffered bytes may reach the disk only here; a failure then shows in
  // the stream's state, whereas the destructor would drop it.
  if (out) out.close();
  if (!out) {
    const std::error_code code(errno, std::generic_category());
    return fail(Error{"failed to write " + path.filename().string() + ": " + code.message()});
  }
  return {};
}

// Status outside 200..299 refused at the head, so the body of an error reply is never read.
class WholeBodySink final : public net::BodySink {
 public:
  Result<void> on_head(const net::ResponseHead& head) override {
    if (head.status < 200 || head.status > 299) return fail(Error{"refused status"});
    return {};
  }
  Result<void> on_data(std::string_view bytes) override {
    // Checked before the append, so the body never grows past the limit; a body of exactly
    // max_image_body bytes still passes.
    if (body.size() + bytes.size() > http::max_image_body) return fail(Error{"body too large"});
    body.append(bytes);
    return {};
  }
  std::string body;
};

// The preview's bytes, or none when the photo is to be skipped.
net::Task<std::optional<std::string>> fetch_preview(const std::string& url,
                                                    const net::HttpClient& client,
                                                    const http::CacheFolder& cache_folder) {
  // A cached preview is returned without any request. The folder and URL are copied because the
  // arguments are moved into the read while the originals are still needed for the request.
  if (cache_folder) {
    std::filesystem::path folder = *cache_folder;
    std::string cached_url = url;
    std::optional<std::string> cached =
        co_await http::read_cached_bytes(std::move(folder), std::move(cached_url));
    if (cached) co_return cached;
  }
  // Shared with the transfer, which fills it; the body is taken out only after fetch_to has
  // reported success, so a partial one is never returned.
  auto sink = std::make_shared<WholeBodySink>();
  net::Request request{.method = net::Method::Get, .url = url, .headers = {}, .body = {}};
  Result<net::ResponseHead, net::TransferError> head =
      co_await client.fetch_to(std::move(request), sink);
  if (!head) co_return std::nullopt;
  co_return std::move(sink->body);
}

}  // namespace

Result<imaging::RgbaImage> decode_board_photo(std::string bytes) {
  Result<imaging::RgbaImage> decoded =
      imaging::decode_rgba(std::as_bytes(std::span(bytes.data(), bytes.size())));
  bytes = {};
  if (!decoded) return fail(decoded.error());
  // Scaling down to the decode box here means that write_mood_board gathers reduced images, not
  // full-size ones, while it works through the photos.
  return imaging::thumbnail(*decoded, decode_box_width, decode_box_height);
}

Result<void> render_board_png(std::vector<imaging::RgbaImage> photos, std::vector<TileRect> tiles,
                              std::uint64_t canvas_width, std::uint64_t canvas_height,
                              std::filesystem::path path) {
  // Divided rather than multiplied, so that no product can wrap.
  if (canvas_width == 0 || canvas_height == 0 ||
      canvas_height > max_canvas_bytes / 4 / canvas_width) {
    return fail(Error{"the mood board is too large to draw (" + std::to_string(canvas_width) +
                      " x " + std::to_string(canvas_height) + " pixels)"});
  }
  imaging::RgbaImage canvas =
      imaging::filled_image(static_cast<std::uint32_t>(canvas_width),
                            static_cast<std::uint32_t>(canvas_height), canvas_colour);
  // Photos and tiles are paired by index; a surplus on either side is left undrawn.
  const std::size_t count = std::min(photos.size(), tiles.size());
  for (std::size_t i = 0; i < count; ++i) {
    const TileRect& tile = tiles[i];
    const imaging::RgbaImage sized = imaging::resize_triangle(photos[i], tile.width, tile.height);
    // The scaled copy is what gets drawn, so the source image is given up before the next photo is
    // scaled.
    photos[i] = {};
    imaging::draw_over(canvas, sized, tile.x, tile.y);
  }
  return imaging::write_png(canvas, path);
}

// The parameters are taken by value because the task outlives the call that spawns it: they live
// in the coroutine's frame across each wait.
net::Task<Result<MoodBoardResult>> write_mood_board(std::filesystem::path board_folder,
                                                    std::string title, BoardInput photos,
                                                    net::HttpClient download_client,
                                                    http::CacheFolder image_cache_folder) {
  // Every file operation runs on the blocking pool: a slow disk stalls no runtime worker.
  auto make_folder = [folder = board_folder]() -> Result<void> {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return fail(Error{"failed to create the board folder: " + error.message()});
    return {};
  };
  Result<void> made = co_await net::run_blocking(std::move(make_folder));
  if (!made) co_return fail(made.error());

  std::vector<imaging::RgbaImage> decoded;
  std::vector<BoardPhoto> board_photos;
  std::size_t skipped = 0;
  for (auto& [item, credit] : photos) {
    std::optional<std::string> bytes =
        co_await fetch_preview(item.preview_url, download_client, image_cache_folder);
    if (!bytes) {
      skipped += 1;
      continue;
    }
    const std::string file_name = download_file_name(item);
    // The photo's bytes are kept in the folder, then decoded, in one job of the pool.
    auto keep_and_decode = [path = board_folder / file_name, owned = std::move(*bytes)]() mutable
        -> Result<Result<imaging::RgbaImage>> {
      Result<void> written = write_whole_file(path, owned);
      if (!written) return fail(written.error());
      return decode_board_photo(std::move(owned));
    };
    std::optional<Result<Result<imaging::RgbaImage>>> kept;
    try {
      kept.emplace(co_await net::run_blocking(std::move(keep_and_decode)));
    } catch (const std::exception& failure) {
      co_return fail(Error{std::string("decoding a photo failed: ") + failure.what()});
    }
    if (!*kept) co_return fail(kept->error());
    Result<imaging::RgbaImage>& image = **kept;
    if (!image) {
      skipped += 1;
      continue;
    }
    // Both lists grow together, after the last check that can skip a photo, so index i means the
    // same photo in the images, the tiles and the documents. With 5 photos and the second skipped,
    // entry 1 is the third photo in each.
    decoded.push_back(std::move(*image));
    board_photos.push_back(BoardPhoto{.file_name = file_name, .credit = std::move(credit)});
  }

  // The sizes are collected before the images are moved into the drawing job.
  std::vector<PhotoSize> sizes;
  sizes.reserve(decoded.size());
  for (const imaging::RgbaImage& image : decoded) sizes.push_back({image.width, image.height});
  BoardLayout layout = layout_board(sizes, board_column_count(sizes.size()), board_column_width,
                                    board_gap, board_padding);

  auto render = [decoded = std::move(decoded), tiles = std::move(layout.tiles),
                 width = layout.canvas_width, height = layout.canvas_height,
                 path = board_folder / "board.png"]() mutable {
    return render_board_png(std::move(decoded), std::move(tiles), width, height, std::move(path));
  };
  std::optional<Result<void>> rendered;
  try {
    rendered.emplace(co_await net::run_blocking(std::move(render)));
  } catch (const std::exception& failure) {
    co_return fail(Error{std::string("drawing the mood board failed: ") + failure.what()});
  }
  if (!*rendered) co_return fail(rendered->error());

  const std::filesystem::path html_path = board_folder / "board.html";
  // The documents' text is built here from the title and the credits; only the writing goes to the
  // pool. It follows the drawing, so a board that could not be drawn gets no page, and a failed
  // page leaves the credits unwritten.
  auto write_documents = [html_path, credits_path = board_folder / "credits.txt",
                          html = build_board_html(title, board_photos),
                          credits = build_board_credits(title, board_photos)]() -> Result<void> {
    Result<void> page = write_whole_file(html_path, html);
    if (!page) return page;
    return write_whole_file(credits_path, credits);
  };
  Result<void> documents = co_await net::run_blocking(std::move(write_documents));
  if (!documents) co_return fail(documents.error());

  co_return MoodBoardResult{
      .html_path = html_path, .photos = board_photos.size(), .skipped = skipped};
}

}  // namespace lumora::app::mood_board
