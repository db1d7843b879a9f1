#pragma once

// Test helpers: an environment made of a map, and a temporary folder removed at the end.

#include <stdlib.h>

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>

#include "lumora/core/settings/environment.hpp"
#include "lumora/core/settings/settings.hpp"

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

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumora-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace lumora::testing
