// FIXME: replaced by the shell's item context menu with its entries and their actions.

#include "lumora/app/ui/grid/shell_stand_ins.hpp"

#include <utility>

namespace lumora::app {

void show_item_context_menu(Lumora& view, Item item, uikit::Point position, uikit::Window& window,
                            Application& app) {
  view.context_menu_item = std::move(item);
  view.share_anchor = position;
  app.platform().show_popup_menu(window, position, {});
}

}  // namespace lumora::app
