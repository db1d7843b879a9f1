/*
 * Counts the message, then hands it to the apply overload for the alternative it holds.
 */
#include "lumora/app/commands/update.hpp"

#include <utility>
#include <variant>

#include "commands/handlers.hpp"

namespace lumora::app {

ShellEffects update(Lumora& view, Msg msg) {
  ++view.core.messages_applied;
  return std::visit([&view](auto& m) { return apply(view, std::move(m)); }, msg);
}

}  // namespace lumora::app
