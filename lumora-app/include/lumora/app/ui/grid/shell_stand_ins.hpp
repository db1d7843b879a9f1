#pragma once

// FIXME: stand-ins for root-view operations the shell builds elsewhere; the grid calls them
// by these names. Remove this file when the shell's own versions are merged.

#include "lumora/api/client/records.hpp"
#include "lumora/app/app/application.hpp"
#include "lumora/app/app/lumora.hpp"
#include "uikit/geometry.hpp"
#include "uikit/window.hpp"

namespace lumora::app {

// Keeps the photo as the context-menu item and the position as the share anchor, and opens
// the item context menu there (the stand-in's menu has no entries yet).
void show_item_context_menu(Lumora& view, Item item, uikit::Point position, uikit::Window& window,
                            Application& app);

}  // namespace lumora::app
