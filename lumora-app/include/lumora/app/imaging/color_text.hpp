#pragma once

// A palette colour as the program writes it.

#include <string>

#include "lumora/core/palette/palette.hpp"

namespace lumora::app::imaging {

// "#RRGGBB", upper-case hexadecimal.
std::string color_hex_text(PaletteColor color);

}  // namespace lumora::app::imaging
