#pragma once

// The main window's placement in the settings.

#include <chrono>

#include "lumora/core/settings/settings.hpp"
#include "uikit/geometry.hpp"

namespace lumora::app {

// A move or resize is saved this long after it, once for a burst.
inline constexpr std::chrono::milliseconds window_save_delay{500};

// The bounds as the settings' window state.
void store_window_bounds(Settings& settings, const uikit::Bounds& bounds);

}  // namespace lumora::app
