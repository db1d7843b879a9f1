#pragma once

// The screen the main window shows while nobody is signed in: the background photograph, the
// logo, the welcome title, the licence text, the Email and Password fields, "Sign in",
// "CREATE ACCOUNT", the three footer links and the background's credit line.

#include <string>
#include <string_view>

#include "lumora/app/app/lumora.hpp"
#include "uikit/cx.hpp"

namespace lumora::ui {

inline constexpr std::string_view site_address = "https://lumoraapp.com";
inline constexpr std::string_view contact_address = "mailto:support@lumoraapp.com";
inline constexpr std::string_view background_credit = "Background: Lumora studio";
inline constexpr std::string_view background_credit_address = "https://lumoraapp.com/about";

// "sign-in", filling the root element. The inputs are the view's, so their text survives
// renders and a failed sign-in.
uikit::Div& render_sign_in(uikit::Cx& cx, app::Lumora& view, app::RootHandle root);

// A 274 x 28 dark field around the input; a left press on it stops there.
uikit::Div& build_sign_in_input(uikit::Cx& cx, const uikit::TextInput& input, uikit::ElementId id);
// The upper-cased label, opening `address` (a constant: the listener keeps a view of it) in
// the browser when clicked.
uikit::Div& build_sign_in_link(uikit::Cx& cx, app::RootHandle root, uikit::ElementId id,
                               std::string_view label, std::string_view address);

void open_sign_up_page(app::Lumora& view);
void open_background_credit(app::Lumora& view);

}  // namespace lumora::ui
