#pragma once

// The render of the root view: the frame every screen shares, the signed-in layout or the
// sign-in screen, the loading overlay, the dialog layer and the toast stack, in paint order,
// with the window-wide action listeners and the arrow-key and Ctrl+A handling.

#include "lumora/app/app/application.hpp"
#include "lumora/app/app/lumora.hpp"
#include "uikit/cx.hpp"
#include "uikit/events.hpp"

namespace lumora::ui {

// "root", rebuilt from the view on every frame; `root` reaches the same view from listeners,
// and the application (menus, the platform) outlives the window.
uikit::Div& render_root(uikit::Cx& cx, app::Lumora& view, app::RootHandle root,
                        app::Application& app);

// With a photo open, Left and Right (no modifier) step through the list, wrapping; with none,
// Ctrl+A selects every listed photo unless the search box has the focus or a dialog is open.
// A handled key stops there; any other goes on.
void handle_root_key_down(app::Lumora& view, const uikit::KeyDownEvent& event,
                          uikit::EventCx& event_cx);

}  // namespace lumora::ui
