#pragma once

// The About window: the application icon, the version and the maker line, which opens the
// service's site. Every About action opens one more such window; closing one quits nothing.

#include <optional>
#include <string>
#include <string_view>

#include "lumora/app/shell/application.hpp"
#include "uikit/cx.hpp"
#include "uikit/element.hpp"
#include "uikit/geometry.hpp"
#include "uikit/native_window.hpp"
#include "uikit/platform.hpp"

namespace lumora::app {

inline constexpr uikit::Size about_window_size{280, 196};
inline constexpr std::string_view about_window_title = "About";
inline constexpr std::string_view about_icon = "icons/512x512.png";
inline constexpr std::string_view maker_name = "Lumora";

// Nothing in it changes: the site the maker line opens and the platform that opens it.
struct AboutView {
  std::string maker_site{};
  uikit::Platform* platform = nullptr;  // null: the maker line opens nothing
};

std::string about_version_text();  // "Version 4.1"

// 280 x 196 centred on the display (each side at most the display's), at 0, 0 without one;
// titled "About", not resizable, no application id and no minimum size.
uikit::WindowOptions about_window_options(const std::optional<uikit::Bounds>& display);

uikit::Element& render_about_view(uikit::Cx& cx, const AboutView& view);

// Asks the platform to open the site in the browser; a refusal is not reported.
void open_maker_site(const AboutView& view);

// Opens another About window; null when it could not be opened (nothing is reported). The
// one-argument form links the maker line to the service address of the environment.
ShellWindow* open_about_window(Application& app, std::string maker_site);
ShellWindow* open_about_window(Application& app);

}  // namespace lumora::app
