/*
 * Writes a colour's red, green and blue bytes as "#RRGGBB" in capitals.
 */
#include "lumora/app/imaging/color_text.hpp"

namespace lumora::app::imaging {

std::string color_hex_text(PaletteColor color) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string text = "#";
  for (const std::uint8_t channel : {color.red, color.green, color.blue}) {
    // High four bits first, so 10 gives "0A", leading zero kept.
    text += digits[channel >> 4];
    text += digits[channel & 15];
  }
  return text;
}

}  // namespace lumora::app::imaging
