#pragma once

// The per-user folders. Nothing here creates a folder or touches a file, and nothing is
// cached: every call asks the environment again.
//
//   home         $HOME, else the passwd entry (absolute paths only)
//   roaming      $XDG_CONFIG_HOME, else home/.config
//   local        $XDG_CACHE_HOME, else home/.cache
//   data         $XDG_DATA_HOME, else home/.local/share
// A relative or empty XDG variable is ignored, as the XDG base-directory rules ask.

#include <filesystem>
#include <optional>

#include "lumora/core/settings/environment.hpp"

namespace lumora {

struct AppDirs {
  std::filesystem::path config_dir{};  // roaming/lumoraapp/Lumora/config: settings, ledger, token
  std::filesystem::path cache_dir{};   // local/lumoraapp/Lumora/cache: "images", "drag-out"
  bool operator==(const AppDirs&) const = default;
};

// The user's base folders; all three or none.
struct KnownFolders {
  std::filesystem::path profile{};
  std::filesystem::path roaming{};
  std::filesystem::path local{};
  bool operator==(const KnownFolders&) const = default;
};

// None unless both the roaming and the local folder are found.
std::optional<AppDirs> app_dirs(const Environment& environment);
std::optional<std::filesystem::path> config_dir(const Environment& environment);
std::optional<std::filesystem::path> settings_path(const Environment& environment);
std::optional<std::filesystem::path> cache_dir(const Environment& environment);
std::optional<KnownFolders> known_folder_dirs(const Environment& environment);
// The older desktop version's folder: roaming/Lumora; none without all three base folders.
std::optional<std::filesystem::path> legacy_data_dir(const Environment& environment);
// data/lumoraapp/Lumora: kept apart from the configuration folder (the token file's key).
std::optional<std::filesystem::path> data_dir(const Environment& environment);

// The same on the process environment.
std::optional<std::filesystem::path> config_dir();
std::optional<std::filesystem::path> settings_path();
std::optional<std::filesystem::path> cache_dir();
std::optional<std::filesystem::path> legacy_data_dir();

}  // namespace lumora
