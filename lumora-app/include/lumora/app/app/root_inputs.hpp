#pragma once

// Where the root view's input events and window moves go.

#include "lumora/app/app/lumora.hpp"
#include "uikit/text_input.hpp"

namespace lumora::app {

// Enter (with or without Ctrl) submits the search; focus opens the recent-searches dropdown
// and blur closes it; typing alone does nothing.
void handle_search_input_event(Lumora& view, const uikit::InputEvent& event);

// The root-view operations the inputs and the window call.
void submit_sign_in(Lumora& view);
void submit_search(Lumora& view);
void submit_collection_dialog(Lumora& view);
void schedule_window_state_save(Lumora& view);

}  // namespace lumora::app
