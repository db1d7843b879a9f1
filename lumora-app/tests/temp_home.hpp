/*
 * Gives each test its own directory tree and a variable look-up that points into it. The
 * constructor makes the directory and fills a map, environment() hands out a copy of that map, and
 * the destructor deletes the tree. A change made with set therefore has to come before the
 * environment() call that should see it.
 */
#pragma once

// A temporary home with its XDG folders, as an Environment the folder look-ups read.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "lumora/core/settings/environment.hpp"

namespace lumora::app::testing {

class TempHome {
 public:
  TempHome() {
    // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string. Only
    // the root is created here; the config, cache and data folders stay mere names until write
    // makes them.
    std::string pattern = (std::filesystem::temp_directory_path() / "lumora-home-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    variables_["HOME"] = root_.string();
    variables_["XDG_CONFIG_HOME"] = (root_ / "config").string();
    variables_["XDG_CACHE_HOME"] = (root_ / "cache").string();
    variables_["XDG_DATA_HOME"] = (root_ / "data").string();
  }
  ~TempHome() {
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  // With two owners of one directory, the first to be destroyed would delete it under the other.
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::filesystem::path& root() const { return root_; }
  void set(const std::string& name, std::string value) { variables_[name] = std::move(value); }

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
    // An ofstream creates the file but not its folders.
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

// No variables and no passwd entry: no per-user folders can be found.
inline Environment empty_environment() {
  return Environment{.variable = [](std::string_view) { return std::optional<std::string>(); },
                     .passwd_home = [] { return std::optional<std::string>(); }};
}

}  // namespace lumora::app::testing
