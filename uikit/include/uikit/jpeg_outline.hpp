#pragma once

// What a walk of a JPEG's segments tells without decoding it. Each reader of JPEGs asks it
// first: a picture's cost must be known before a decoder spends it.

#include <cstddef>
#include <span>

namespace uikit {

// Each scan is a pass over the whole picture: a few kilobytes repeating one would cost as much
// work as the memory bound allows a picture. Encoders write about ten.
inline constexpr std::size_t max_jpeg_scans = 100;

struct JpegOutline {
  bool whole = false;       // its segments and scans run to an end-of-image marker
  bool arithmetic = false;  // a frame of arithmetic coding was met
  std::size_t scans = 0;    // up to where the walk stopped
};

JpegOutline jpeg_outline(std::span<const std::byte> bytes);

// Whole, Huffman-coded and of no more scans than max_jpeg_scans. The arithmetic decoder fills
// a scan whose data stops early or meets a marker with grey and gives no warning, so a cut
// picture would pass unseen; common viewers do not show that coding either.
bool jpeg_is_decodable(const JpegOutline& outline);

}  // namespace uikit
