#pragma once

// The one rule for closing popups, so that no command decides it on its own:
// - every state operation the user starts closes the two dropdowns (colour filter, bulk
//   bar's collections): the list or the photo they were opened on changes; a service's
//   answer arriving closes nothing;
// - a search typed, chosen or saved also closes the recent searches;
// - leaving the photo also closes its collections menu;
// - Escape closes the dialog first, else the menus it can see (colour, the photo's
//   collections, recent searches; not the bulk bar's dropdown, which Escape leaves to the
//   selection).

#include "lumora/app/shell/lumora.hpp"

namespace lumora::app {

enum class Closing { StateOperation, Search, LeavingPhoto };

void close_popups(Popups& popups, Closing why);

// Escape's first two steps: true when it closed something, and then it is done.
bool dismiss_popups(Popups& popups);

}  // namespace lumora::app
