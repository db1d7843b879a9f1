#pragma once

// The colour palette of a photo.

#include <cstdint>

namespace lumora {

struct PaletteColor {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const PaletteColor&) const = default;
};

}  // namespace lumora
