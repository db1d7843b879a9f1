#pragma once

// What the picture readers share: the size check, the little-endian fields of the headers they
// walk, and the readers of their own files.

#include <cstddef>
#include <cstdint>
#include <span>

#include "imaging/exr_module.hpp"
#include "lumora/api/result.hpp"
#include "lumora/app/imaging/rgba_image.hpp"

namespace lumora::app::imaging {

// Whether width x height RGBA pixels fit in max_bytes. It divides rather than multiplies: two
// 32-bit header fields and the 4 bytes a pixel overflow 64 bits.
inline bool rgba_fits(std::int64_t width, std::int64_t height, std::int64_t max_bytes) {
  return width > 0 && height > 0 && width <= max_bytes / 4 / height;
}

inline std::uint32_t little_u32(std::span<const std::byte> bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value |= std::uint32_t{std::to_integer<std::uint8_t>(bytes[at + i])} << (8 * i);
  }
  return value;
}

inline std::int32_t little_i32(std::span<const std::byte> bytes, std::size_t at) {
  return static_cast<std::int32_t>(little_u32(bytes, at));
}

inline std::uint8_t byte_at(std::span<const std::byte> bytes, std::size_t at) {
  return std::to_integer<std::uint8_t>(bytes[at]);
}

// Read by libjpeg itself, so that nothing about the data is learnt from a log message.
Result<RgbaImage> decode_jpeg(std::span<const std::byte> bytes, std::int64_t max_bytes);

// Read by the EXR module (imaging/exr_module.hpp) once the program has checked the headers:
// the module is loaded by the first EXR that passes them. Without it an EXR is undecodable.
Result<RgbaImage> decode_exr(std::span<const std::byte> bytes, std::int64_t max_bytes);

// The same through the entry point given, null when there is none.
Result<RgbaImage> decode_exr(std::span<const std::byte> bytes, std::int64_t max_bytes,
                             ExrDecode decode);

// The EXR module's entry point, loaded from `file`; null, after one line on stderr, when the
// module or its entry point cannot be loaded.
ExrDecode load_exr_module(const char* file);

}  // namespace lumora::app::imaging
