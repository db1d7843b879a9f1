/*
 * Keeps one table of named action records and builds an action from its name and a JSON value, or
 * returns null when no record has that name.
 */
#include "uikit/actions.hpp"

#include <nlohmann/json.hpp>

namespace uikit {

ActionRegistry& ActionRegistry::global() {
  // Never destroyed: static initialisers in other files fill it before main().
  static auto* registry = new ActionRegistry();
  return *registry;
}

void ActionRegistry::add_record(ActionRecord record) {
  for (const ActionRecord& existing : records_) {
    // The first record of a name stays; a later duplicate is dropped.
    if (existing.name == record.name) return;
  }
  records_.push_back(std::move(record));
}

std::unique_ptr<Action> ActionRegistry::build(std::string_view name,
                                              const nlohmann::json& value) const {
  for (const ActionRecord& record : records_) {
    if (record.name == name) return record.build(value);
  }
  return nullptr;
}

}  // namespace uikit
