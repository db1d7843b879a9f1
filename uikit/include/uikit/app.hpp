#pragma once

// The application side of input: key bindings and the action listeners that run after a
// window's own (in every window), and quitting.

#include <functional>
#include <memory>
#include <vector>

#include "uikit/actions.hpp"
#include "uikit/keystroke.hpp"

namespace uikit {

class Window;

class App {
 public:
  App() = default;
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  void bind_keys(std::vector<KeyBinding> bindings);  // added after the earlier ones
  const std::vector<KeyBinding>& key_bindings() const { return bindings_; }

  template <typename A, typename F>
  void on_action(F&& listener) {  // F: void(const A&, App&); registration order is run order
    add_action_listener(A::static_type(),
                        [listener = std::forward<F>(listener)](const Action& a, App& app) {
                          listener(static_cast<const A&>(a), app);
                        });
  }
  bool dispatch_action(const Action& action);  // true when a listener took it

  void quit();  // ends the event loop when one runs
  bool quit_requested() const { return quit_requested_; }

  const std::vector<Window*>& windows() const { return windows_; }

 private:
  using Listener = std::function<void(const Action&, App&)>;
  void add_action_listener(ActionType type, Listener listener);
  std::vector<KeyBinding> bindings_;
  std::vector<std::pair<ActionType, Listener>> listeners_;
  std::vector<Window*> windows_;
  bool quit_requested_ = false;
  friend class Window;
};

}  // namespace uikit
