#pragma once

// Colours are straight (not premultiplied) RGBA with components in 0..1.

#include <cstdint>

namespace uikit {

struct Rgba {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 0;
  bool operator==(const Rgba&) const = default;
};

// hex(0x0076ff) is #0076ff, opaque; hex(0x000000, 0.1f) is black at 10 %.
constexpr Rgba hex(std::uint32_t rrggbb, float alpha = 1.f) {
  return Rgba{static_cast<float>((rrggbb >> 16) & 0xff) / 255.f,
              static_cast<float>((rrggbb >> 8) & 0xff) / 255.f,
              static_cast<float>(rrggbb & 0xff) / 255.f, alpha};
}

// hexa(0x000000aa) takes the alpha from the low byte, as "#000000aa" is written.
constexpr Rgba hexa(std::uint32_t rrggbbaa) {
  return hex(rrggbbaa >> 8, static_cast<float>(rrggbbaa & 0xff) / 255.f);
}

inline constexpr Rgba transparent{};

}  // namespace uikit
