#pragma once

// The screen the main window shows while nobody is signed in: the background photograph, the
// logo, the welcome title, the licence text, the Email and Password fields, "Sign in",
// "CREATE ACCOUNT", the three footer links and the background's credit line.

#include <string_view>

#include "lumora/app/shell/lumora.hpp"
#include "uikit/assets.hpp"
#include "uikit/cx.hpp"

namespace lumora::ui {

inline constexpr std::string_view background_credit = "Background: Lumora studio";
inline constexpr std::string_view sign_in_background = "images/accounts_background.jpg";
inline constexpr uikit::ObjectFit sign_in_background_fit = uikit::ObjectFit::Cover;

// Where a window of `window` logical pixels at `ratio` device pixels a pixel draws the
// background: the whole window, covered.
uikit::BitmapBox sign_in_background_box(uikit::Size window, double ratio);

// "sign-in", filling the root element. The inputs are the view's, so their text survives
// renders and a failed sign-in.
uikit::Div& render_sign_in(uikit::Cx& cx, const app::Lumora& view);

// A 274 x 28 dark field around the input; a left press on it stops there.
uikit::Div& build_sign_in_input(uikit::Cx& cx, const uikit::TextInput& input, uikit::ElementId id);
// The upper-cased label, opening the link in the browser when clicked.
uikit::Div& build_sign_in_link(uikit::Cx& cx, const app::Send& send, uikit::ElementId id,
                               std::string_view label, app::SignInLink link);

}  // namespace lumora::ui
