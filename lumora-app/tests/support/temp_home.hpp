#pragma once

// A temporary home with its XDG folders, as an Environment the folder look-ups read.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "lumora/core/settings/environment.hpp"

namespace lumora::app::testing {

// A loopback address where nothing listens: every request fails at once.
inline constexpr std::string_view unreachable_service_url = "http://127.0.0.1:1";

class TempHome {
 public:
  TempHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumora-home-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    variables_["HOME"] = root_.string();
    variables_["XDG_CONFIG_HOME"] = (root_ / "config").string();
    variables_["XDG_CACHE_HOME"] = (root_ / "cache").string();
    variables_["XDG_DATA_HOME"] = (root_ / "data").string();
    // The main window's view asks the service at once: no test may reach past loopback.
    variables_["LUMORA_SERVICE_URL"] = std::string(unreachable_service_url);
  }
  ~TempHome() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::filesystem::path& root() const { return root_; }
  void set(const std::string& name, std::string value) { variables_[name] = std::move(value); }
  void unset(const std::string& name) { variables_.erase(name); }

  Environment environment() const {
    return Environment{
        .variable = [variables = variables_](std::string_view name) -> std::optional<std::string> {
          const auto found = variables.find(std::string(name));
          if (found == variables.end()) return std::nullopt;
          return found->second;
        },
        .passwd_home = [] { return std::optional<std::string>(); }};
  }

  std::filesystem::path settings_file() const {
    return root_ / "config" / "lumoraapp" / "Lumora" / "config" / "settings.json";
  }
  std::filesystem::path legacy_dir() const { return root_ / "config" / "Lumora"; }

  static void write(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::filesystem::path root_;
  std::map<std::string, std::string> variables_;
};

// No variables but the service address and no passwd entry: no per-user folders can be found.
inline Environment empty_environment() {
  return Environment{.variable = [](std::string_view name) -> std::optional<std::string> {
                       if (name == "LUMORA_SERVICE_URL") {
                         return std::string(unreachable_service_url);
                       }
                       return std::nullopt;
                     },
                     .passwd_home = [] { return std::optional<std::string>(); }};
}

}  // namespace lumora::app::testing
