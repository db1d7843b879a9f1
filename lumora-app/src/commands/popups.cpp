/*
 * Closes popups by clearing their flags, either for the reason a command gives or as one step of
 * Escape, whose return value tells the caller whether to go on.
 */
#include "commands/popups.hpp"

namespace lumora::app {

void close_popups(Popups& popups, Closing why) {
  popups.color_menu_open = false;
  popups.bulk_collections_menu_open = false;
  if (why == Closing::Search) popups.recent_menu_open = false;
  if (why == Closing::LeavingPhoto) popups.collections_menu_open = false;
}

bool dismiss_popups(Popups& popups) {
  // Returning here keeps open menus for the next Escape.
  if (popups.collection_dialog) {
    popups.collection_dialog.reset();
    return true;
  }
  if (popups.color_menu_open || popups.collections_menu_open || popups.recent_menu_open) {
    popups.color_menu_open = false;
    popups.collections_menu_open = false;
    popups.recent_menu_open = false;
    return true;
  }
  return false;
}

}  // namespace lumora::app
