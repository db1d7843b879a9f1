// FIXME: the root-view operations behind the inputs and the window; they come with the
// operations of the sign-in form, the search and the dialogs, which replace this file.

#include "lumora/app/app/root_inputs.hpp"

namespace lumora::app {

void submit_search(Lumora&) {}
void schedule_window_state_save(Lumora&) {}

}  // namespace lumora::app
