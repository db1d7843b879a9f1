/*
 * Holds the key bindings and the listeners that take actions at the application level, and ends
 * the Qt event loop on quit.
 */
#include "uikit/app.hpp"

#include <QCoreApplication>

namespace uikit {

void App::bind_keys(std::vector<KeyBinding> bindings) {
  for (KeyBinding& binding : bindings) bindings_.push_back(std::move(binding));
}

void App::add_action_listener(ActionType type, Listener listener) {
  listeners_.emplace_back(type, std::move(listener));
}

bool App::dispatch_action(const Action& action) {
  // Only the first listener registered for the type runs.
  for (const auto& [type, listener] : listeners_) {
    if (type != action.type()) continue;
    const Listener run = listener;  // a listener may register others
    run(action, *this);
    return true;
  }
  return false;
}

void App::quit() {
  quit_requested_ = true;
  // With no application object, only the flag records the request.
  if (QCoreApplication::instance()) QCoreApplication::quit();
}

}  // namespace uikit
