#pragma once

// `lumora --screenshot FILE`: once start-up has settled (the main window's first frame painted
// and the start-up jobs answered), the window's own grab is saved as a PNG and the program
// quits. Gives up waiting after a bound and takes the picture as it is then.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>

#include "lumora/app/shell/application.hpp"

namespace lumora::app {

inline constexpr std::chrono::seconds screenshot_wait_limit{20};

// Call after the main window has opened. Prints where the file went, or why it did not.
void screenshot_when_settled(Application& app, std::filesystem::path file);

// LUMORA_QUIT_AT_REST (the start-up benchmark): once start-up has settled and a quiet while
// has passed, writes "at rest: resident N kB" (VmRSS) on standard output and quits.
inline constexpr std::chrono::milliseconds quiet_before_rest{1500};
void report_at_rest(Application& app);

// LUMORA_QUIT_WHEN_USABLE (the start-up benchmark): what the window's last paint drew that a
// user can use, "sign-in" (the form) or "photos" (photos, every picture in view drawn), or
// none yet.
std::optional<std::string_view> usable_screen_drawn(const uikit::Window& window);

}  // namespace lumora::app
