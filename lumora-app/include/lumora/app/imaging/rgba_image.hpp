#pragma once

// An 8-bit RGBA picture in memory (straight alpha, row by row, no padding), the canvas the
// palette and the mood board work on, and its PNG encoding.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "lumora/api/result.hpp"

namespace lumora::app::imaging {

struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels{};  // width * height * 4 bytes
  bool operator==(const RgbaImage&) const = default;
};

// Every pixel the given colour. The caller bounds the size.
RgbaImage filled_image(std::uint32_t width, std::uint32_t height, std::uint32_t rgba);

// Blends `image` over `canvas` with its top-left corner at (x, y) (source over, by the image's
// alpha); whatever falls outside the canvas is left out.
void draw_over(RgbaImage& canvas, const RgbaImage& image, std::int64_t x, std::int64_t y);

// Writes an 8-bit RGBA PNG, creating or replacing the file; the error names what failed.
Result<void> write_png(const RgbaImage& image, const std::filesystem::path& path);

// Encodes as PNG in memory (the clipboard, tests).
Result<std::vector<std::uint8_t>> encode_png(const RgbaImage& image);

}  // namespace lumora::app::imaging
