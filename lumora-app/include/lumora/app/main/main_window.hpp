#pragma once

// The one main window: where it opens, its options, the close hook that keeps its bounds, and
// the process-wide handle through which application-level actions reach its view.

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "lumora/api/result.hpp"
#include "lumora/app/shell/application.hpp"
#include "lumora/app/shell/lumora.hpp"
#include "lumora/app/shell/send.hpp"
#include "lumora/core/settings/environment.hpp"
#include "lumora/core/settings/settings.hpp"
#include "uikit/geometry.hpp"
#include "uikit/native_window.hpp"

namespace lumora::app {

inline constexpr uikit::Size main_window_min_size{960, 650};  // also the default size
inline constexpr std::string_view main_window_title = "Lumora";
inline constexpr std::string_view app_id = "com.lumoraapp.lumora";

// Saved bounds keep their origin and grow to the minimum size; a size that is not a positive
// finite number gives the minimum, and a position that is not finite centres the window.
// Without saved bounds: the default size centred on the display (each side at most the
// display's), or at 0, 0 when no display is known.
uikit::Bounds main_window_bounds(const std::optional<WindowState>& saved,
                                 const std::optional<uikit::Bounds>& display);

uikit::WindowOptions main_window_options(const uikit::Bounds& bounds);

// The options the main window opens with: its bounds saved in the settings file at `settings`
// (none: no file), placed as main_window_bounds places them on `display`. Reads the file: any
// thread.
uikit::WindowOptions first_main_window_options(const std::optional<std::filesystem::path>& settings,
                                               const std::optional<uikit::Bounds>& display);

// Set once the main window is open; the Send does not keep the view alive.
struct MainWindowHandle {
  Send view{};
  ShellWindow* window = nullptr;
};
const std::optional<MainWindowHandle>& main_window_handle();

// Reads the saved bounds, opens the window with the view built from the context, focuses it
// and installs the close hook (save the bounds, then quit). The window's render is the one
// caller of the root render, after the frame's bookkeeping. A failure is printed as "failed to
// open the main window: ...".
void open_main_window(Application& app, const Environment& environment);

}  // namespace lumora::app
