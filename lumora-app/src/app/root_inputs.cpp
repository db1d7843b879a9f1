/*
 * Turns the search field's input events into view changes. Enter hands over to submit_search, and
 * a text change is ignored here. Gaining or losing focus sets the search-focus and recent-menu
 * flags together, then notifies the view once.
 */
#include "lumora/app/app/root_inputs.hpp"

#include "lumora/api/overloaded.hpp"

namespace lumora::app {

void handle_search_input_event(Lumora& view, const uikit::InputEvent& event) {
  std::visit(Overloaded{
                 [&](const uikit::input_event::Enter&) { submit_search(view); },
                 [&](const uikit::input_event::Changed&) {},
                 [&](const uikit::input_event::FocusGained&) {
                   view.search_focused = true;
                   view.recent_menu_open = true;
                   notify(view);
                 },
                 [&](const uikit::input_event::FocusLost&) {
                   view.search_focused = false;
                   view.recent_menu_open = false;
                   notify(view);
                 },
             },
             event);
}

}  // namespace lumora::app
