/*
 * Builds and combines Effects, the work and messages that a state change hands back to its caller.
 */
#include "lumora/core/state/effects.hpp"

#include <iterator>
#include <utility>

namespace lumora {

Effects message_effects(std::string message) { return Effects{.messages = {std::move(message)}}; }

Effects merge_effects(Effects first, Effects second) {
  first.effects.insert(first.effects.end(), std::make_move_iterator(second.effects.begin()),
                       std::make_move_iterator(second.effects.end()));
  first.messages.insert(first.messages.end(), std::make_move_iterator(second.messages.begin()),
                        std::make_move_iterator(second.messages.end()));
  // Lists are joined in order, first before second, but only one token fits: the first one's wins,
  // and the second's is used when it has none.
  if (!first.token_to_store) first.token_to_store = std::move(second.token_to_store);
  first.clear_token = first.clear_token || second.clear_token;
  return first;
}

}  // namespace lumora
