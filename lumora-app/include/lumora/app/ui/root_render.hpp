#pragma once

// The render of the root view: the frame every screen shares, the signed-in layout or the
// sign-in screen, the loading overlay, the dialog layer and the toast stack, in paint order,
// with the window-wide action listeners and the arrow-key and Ctrl+A handling. It only reads
// the view; the frame's bookkeeping runs before it (prepare_root_frame).

#include <optional>

#include "lumora/app/shell/lumora.hpp"
#include "lumora/app/shell/msg.hpp"
#include "uikit/cx.hpp"
#include "uikit/events.hpp"

namespace lumora::ui {

// "root", rebuilt from the view on every frame.
uikit::Div& render_root(uikit::Cx& cx, const app::Lumora& view);

// With a photo open, Left and Right (no modifier) step through the list, wrapping; with none,
// Ctrl+A selects every listed photo unless the search box has the focus or a dialog is open.
// None for any other key, which goes on.
std::optional<app::Msg> root_key_message(const app::Lumora& view, const uikit::KeyDownEvent& event);

// The root element's action listeners: CloseWindow, FocusSearch, Dismiss (and the text input's
// Escape), Minimize. They sit on the root, so they do nothing while another window has the
// focus.
uikit::Div& on_root_actions(uikit::Div& root, const app::Send& send);

}  // namespace lumora::ui
