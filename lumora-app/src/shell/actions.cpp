#include "lumora/app/app/actions.hpp"

namespace lumora::app {

std::vector<uikit::KeyBinding> build_key_bindings() {
  std::vector<uikit::KeyBinding> bindings;
  bindings.emplace_back("cmd-f", FocusSearch{});
  bindings.emplace_back("ctrl-f", FocusSearch{});
  bindings.emplace_back("cmd-q", Quit{});
  bindings.emplace_back("ctrl-q", Quit{});
  bindings.emplace_back("cmd-w", CloseWindow{});
  bindings.emplace_back("cmd-m", Minimize{});
  bindings.emplace_back("escape", Dismiss{});
  return bindings;
}

}  // namespace lumora::app
