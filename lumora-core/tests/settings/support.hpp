#pragma once

// Test helpers: an environment made of a map; the files helpers shared by every library.

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "lumora/core/settings/environment.hpp"
#include "lumora/core/settings/settings.hpp"
#include "test_support/files.hpp"

namespace lumora {

// Failures print the settings as their file would hold them.
inline void PrintTo(const Settings& settings, std::ostream* out) {
  auto text = write_settings_json(settings);
  *out << (text ? *text : "<settings with a folder that is not UTF-8>");
}

}  // namespace lumora

namespace lumora::testing {

inline Environment environment_of(std::map<std::string, std::string, std::less<>> variables,
                                  std::optional<std::string> passwd_home = std::nullopt) {
  return Environment{
      .variable = [variables =
                       std::move(variables)](std::string_view name) -> std::optional<std::string> {
        auto found = variables.find(name);
        if (found == variables.end()) return std::nullopt;
        return found->second;
      },
      .passwd_home = [passwd_home] { return passwd_home; },
  };
}

}  // namespace lumora::testing
