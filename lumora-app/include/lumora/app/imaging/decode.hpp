#pragma once

// Decoding any image the service may send: JPEG through libjpeg (Huffman-coded, in at most 100
// scans: arithmetic coding is undecodable), PNG, GIF, BMP, WebP and TIFF through the UI kit's
// decoder, OpenEXR (linear light, tone-mapped to 8-bit sRGB) through libopenexr. The size is
// checked from the header before any pixel is decoded. Thread-safe.

#include <cstddef>
#include <cstdint>
#include <span>

#include "lumora/api/result.hpp"
#include "lumora/app/imaging/rgba_image.hpp"

namespace lumora::app::imaging {

// The decoded picture may take at most this many bytes as RGBA.
inline constexpr std::int64_t max_decoded_bytes = std::int64_t{256} << 20;

// The format comes from the bytes, never from a name. Errors: "image too large",
// "undecodable image" or the EXR library's own text.
Result<RgbaImage> decode_rgba(std::span<const std::byte> bytes,
                              std::int64_t max_bytes = max_decoded_bytes);

}  // namespace lumora::app::imaging
