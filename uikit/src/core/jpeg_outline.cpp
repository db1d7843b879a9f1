#include "uikit/jpeg_outline.hpp"

#include <cstdint>

namespace uikit {

namespace {

// The frame markers of arithmetic coding: sequential, progressive and lossless, each plain or
// differential.
bool is_arithmetic_frame(std::uint8_t marker) {
  return marker >= 0xC9 && marker <= 0xCF && marker != 0xCC;
}

}  // namespace

JpegOutline jpeg_outline(std::span<const std::byte> bytes) {
  const auto byte_at = [bytes](std::size_t at) { return std::to_integer<std::uint8_t>(bytes[at]); };
  JpegOutline outline;
  std::size_t at = 2;
  while (at < bytes.size()) {
    if (byte_at(at) != 0xFF) return outline;
    while (at < bytes.size() && byte_at(at) == 0xFF) ++at;  // fill bytes
    if (at >= bytes.size()) return outline;
    const std::uint8_t marker = byte_at(at++);
    if (marker == 0xD9) {
      outline.whole = true;
      return outline;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
    if (bytes.size() - at < 2) return outline;
    const std::size_t length = std::size_t{byte_at(at)} << 8 | byte_at(at + 1);
    if (length < 2 || length > bytes.size() - at) return outline;
    at += length;
    if (is_arithmetic_frame(marker)) outline.arithmetic = true;
    if (marker != 0xDA) continue;
    ++outline.scans;
    // Entropy-coded data: a marker is 0xFF followed by anything but 0x00 (a stuffed byte),
    // a restart marker or another 0xFF.
    while (at + 1 < bytes.size()) {
      const std::uint8_t next = byte_at(at + 1);
      if (byte_at(at) == 0xFF && next != 0x00 && next != 0xFF && !(next >= 0xD0 && next <= 0xD7)) {
        break;
      }
      ++at;
    }
    if (at + 1 >= bytes.size()) return outline;
  }
  return outline;
}

bool jpeg_is_decodable(const JpegOutline& outline) {
  return outline.whole && !outline.arithmetic && outline.scans <= max_jpeg_scans;
}

}  // namespace uikit
