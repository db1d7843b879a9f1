#pragma once

// FIXME: the four actions the root element listens to, until the whole action set with its
// key bindings is registered; that set replaces this header.

#include "uikit/actions.hpp"

namespace lumora {

UIKIT_ACTION(lumora, FocusSearch)
UIKIT_ACTION(lumora, Minimize)
UIKIT_ACTION(lumora, CloseWindow)
UIKIT_ACTION(lumora, Dismiss)

}  // namespace lumora
