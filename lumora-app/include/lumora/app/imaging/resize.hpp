#pragma once

// Resampling of RgbaImage, our own small code so that results are the same on every machine.
// Channels are filtered independently (straight alpha) and rounded to the nearest byte.

#include <cstdint>

#include "lumora/api/result.hpp"
#include "lumora/app/imaging/rgba_image.hpp"
#include "lumora/core/moodboard/layout.hpp"

namespace lumora::app::imaging {

// The size that fits (width, height) in the box keeping its aspect ratio, enlarging small
// images: factor min(box_w / w, box_h / h) in doubles, each side rounded, at least 1.
PhotoSize thumbnail_size(std::uint32_t width, std::uint32_t height, std::uint32_t box_width,
                         std::uint32_t box_height);

// To thumbnail_size: each target pixel averages the source area it covers; where the image
// grows, it interpolates between neighbouring pixels.
RgbaImage thumbnail(const RgbaImage& image, std::uint32_t box_width, std::uint32_t box_height);

// To exactly width x height with the triangle (linear) filter, widened when shrinking.
RgbaImage resize_triangle(const RgbaImage& image, std::uint32_t width, std::uint32_t height);

}  // namespace lumora::app::imaging
