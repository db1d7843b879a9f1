// Palette extraction and the board render for 50 previews of the fake service's pictures
// (landscape, portrait and square, 400 to 640 pixels on a side).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fake_service/jpeg.hpp"
#include "lumora/app/imaging/preview_palette.hpp"
#include "lumora/app/mood_board/export.hpp"
#include "lumora/core/moodboard/layout.hpp"

namespace {

namespace fs = std::filesystem;
using lumora::app::imaging::RgbaImage;

// The lambda runs on the first call only. Later calls return the same vector, so the three
// benchmarks read identical bytes and rendering is not repeated.
const std::vector<std::string>& previews() {
  static const std::vector<std::string> bytes = [] {
    std::vector<std::string> out;
    // Width then height; i % 5 cycles through them, giving ten pictures of each shape.
    const std::uint32_t sizes[][2] = {{600, 400}, {400, 600}, {500, 500}, {640, 427}, {427, 640}};
    for (std::uint64_t i = 0; i < 50; ++i) {
      fake_service::PictureSpec picture;
      picture.width = sizes[i % 5][0];
      picture.height = sizes[i % 5][1];
      // The first colour shifts with i and stays within a byte: at i = 49 red is 40 + 196 = 236
      // and blue is 200 - 147 = 53.
      picture.palette = {
          {static_cast<std::uint8_t>(40 + i * 4), 90, static_cast<std::uint8_t>(200 - i * 3)},
          {230, 200, 60},
          {20, 30, 40}};
      picture.seed = i + 1;
      out.push_back(fake_service::render_jpeg(picture));
    }
    return out;
  }();
  return bytes;
}

void palette_of_50_previews(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string& bytes : previews()) {
      // Takes the encoded JPEG, so the decode is timed along with the extraction.
      auto palette = lumora::app::imaging::palette_from_image_bytes(
          std::as_bytes(std::span(bytes.data(), bytes.size())));
      benchmark::DoNotOptimize(palette);
    }
  }
  state.SetLabel("per iteration: 50 decodes, fits and extractions");
}
BENCHMARK(palette_of_50_previews)->Unit(benchmark::kMillisecond);

// Decoding and layout happen once before the loop, so the timing covers only drawing the board and
// writing the PNG.
void render_board_of_50_previews(benchmark::State& state) {
  std::vector<RgbaImage> decoded;
  std::vector<lumora::PhotoSize> sizes;
  for (const std::string& bytes : previews()) {
    auto image = lumora::app::mood_board::decode_board_photo(bytes);
    // The benchmark library allows returning without entering the loop once SkipWithError has been
    // called.
    if (!image) {
      state.SkipWithError("a preview did not decode");
      return;
    }
    // The dimensions are read before the image is moved away; sizes and decoded keep the same
    // order, one entry per preview.
    sizes.push_back({image->width, image->height});
    decoded.push_back(std::move(*image));
  }
  const lumora::BoardLayout layout =
      lumora::layout_board(sizes, lumora::board_column_count(sizes.size()),
                           lumora::board_column_width, lumora::board_gap, lumora::board_padding);
  const fs::path folder = fs::temp_directory_path() / "lumora-bench-board";
  // Succeeds when the folder is left from an earlier run; each iteration then writes to the same
  // board.png.
  fs::create_directories(folder);
  for (auto _ : state) {
    auto done = lumora::app::mood_board::render_board_png(
        decoded, layout.tiles, layout.canvas_width, layout.canvas_height, folder / "board.png");
    if (!done) state.SkipWithError(done.error().message.c_str());
  }
  state.SetLabel(std::to_string(layout.canvas_width) + " x " +
                 std::to_string(layout.canvas_height) + " canvas, PNG in " +
                 (folder / "board.png").string());
}
BENCHMARK(render_board_of_50_previews)->Unit(benchmark::kMillisecond);

// Times on its own the decoding that the render benchmark does before its loop.
void decode_board_photos_of_50_previews(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string& bytes : previews()) {
      auto image = lumora::app::mood_board::decode_board_photo(bytes);
      benchmark::DoNotOptimize(image);
    }
  }
}
BENCHMARK(decode_board_photos_of_50_previews)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
