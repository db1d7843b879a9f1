/*
 * Gathers shell steps in call order, each method returning the same object so that calls chain.
 */
#include "lumora/app/shell/shell_effects.hpp"

#include <iterator>
#include <utility>

namespace lumora::app {

ShellEffects& ShellEffects::add(Effects effects) {
  // Effects equal to a default-made one add no step, so the list may stay empty.
  if (effects == Effects{}) return *this;
  steps.emplace_back(std::move(effects));
  return *this;
}

ShellEffects& ShellEffects::toast(std::string text) {
  steps.emplace_back(step::Toast{std::move(text)});
  return *this;
}

ShellEffects& ShellEffects::append(ShellEffects more) {
  steps.insert(steps.end(), std::make_move_iterator(more.steps.begin()),
               std::make_move_iterator(more.steps.end()));
  return *this;
}

}  // namespace lumora::app
