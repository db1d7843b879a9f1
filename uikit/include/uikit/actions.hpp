#pragma once

// Actions: small values named "namespace::Name" that key bindings and menus dispatch. Two
// actions are equal when they have the same type. Declare one with
//   namespace lumora { UIKIT_ACTION(lumora, FocusSearch) }
// which also records it in the registry before main() runs.

#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace uikit {

using ActionType = const void*;  // the address of a per-type tag

class Action {
 public:
  virtual ~Action() = default;
  virtual ActionType type() const = 0;
  virtual std::string_view name() const = 0;  // "lumora::FocusSearch"
  virtual std::unique_ptr<Action> clone() const = 0;
  bool same_type(const Action& other) const { return type() == other.type(); }
  bool operator==(const Action& other) const { return same_type(other); }
};

// The base of a concrete action: type identity and cloning for free.
template <typename Self>
class ActionOf : public Action {
 public:
  static ActionType static_type() {
    static const char tag = 0;
    return &tag;
  }
  ActionType type() const override { return static_type(); }
  std::string_view name() const override { return Self::action_name; }
  std::unique_ptr<Action> clone() const override {
    return std::make_unique<Self>(static_cast<const Self&>(*this));
  }
};

struct ActionRecord {
  std::string name;
  ActionType type = nullptr;
  std::function<std::unique_ptr<Action>(const nlohmann::json&)> build;  // the value is ignored
};

class ActionRegistry {
 public:
  static ActionRegistry& global();
  template <typename A>
  bool add() {
    add_record(ActionRecord{std::string(A::action_name), A::static_type(),
                            [](const nlohmann::json&) { return std::make_unique<A>(); }});
    return true;
  }
  void add_record(ActionRecord record);  // a second record of a name replaces nothing
  std::unique_ptr<Action> build(std::string_view name, const nlohmann::json& value) const;
  const std::vector<ActionRecord>& records() const { return records_; }

 private:
  std::vector<ActionRecord> records_;
};

#define UIKIT_ACTION(ns, Name)                                      \
  struct Name final : ::uikit::ActionOf<Name> {                     \
    static constexpr std::string_view action_name = #ns "::" #Name; \
  };                                                                \
  inline const bool Name##_registered = ::uikit::ActionRegistry::global().add<Name>();

// The text input's own action for Escape, which bubbles to the root when unhandled.
namespace input {
UIKIT_ACTION(input, Escape)
}  // namespace input

}  // namespace uikit
