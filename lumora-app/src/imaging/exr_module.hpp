#pragma once

// The EXR module, liblumora-exr.so: the one part of the program that links libopenexr, loaded
// by the first EXR decode rather than mapped, relocated and started before main() in every
// start. Its entry point has C linkage and only bytes and plain callbacks cross it; the header
// checks that guard the library run in the program before the module is loaded.

#include <cstddef>
#include <cstdint>

extern "C" {

// Where the module puts a picture and says why it has none. The callbacks do not throw.
struct ExrTarget {
  void* context;
  // Room for width x height RGBA bytes, rows top down, or null when there is none (a picture
  // over the bound, or no memory): the decode then stops, undecoded.
  std::uint8_t* (*room)(void* context, std::int64_t width, std::int64_t height);
  // The library's reason for refusing the file.
  void (*refused)(void* context, const char* reason);
};

// Decodes the EXR file in bytes[0, size) on the calling thread into the target's room, linear
// light as sRGB bytes; nonzero when the room is filled.
int lumora_exr_decode(const std::byte* bytes, std::size_t size, const ExrTarget* target);

}  // extern "C"

namespace lumora::app::imaging {

using ExrDecode = decltype(&lumora_exr_decode);

inline constexpr const char* exr_module_name = "liblumora-exr.so";
inline constexpr const char* exr_decode_name = "lumora_exr_decode";

}  // namespace lumora::app::imaging
