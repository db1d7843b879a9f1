/*
 * Works out where settings, cache and data live, following the XDG variables and falling back to
 * the home folder. Each path is computed from the Environment passed in, and the overloads without
 * arguments pass the real one. A base that cannot be found gives an empty result instead of a
 * guessed path. Nothing here creates a folder.
 */
#include "lumora/core/settings/app_dirs.hpp"

#include <string>
#include <string_view>

namespace lumora {

namespace {

namespace fs = std::filesystem;

// The organisation and application parts of every folder of ours.
const fs::path project_path = fs::path("lumoraapp") / "Lumora";

std::optional<fs::path> absolute_or_none(const std::optional<std::string>& value) {
  if (!value || value->empty()) return std::nullopt;
  fs::path path(*value);
  // A relative path counts as unset, since its meaning would change with the working directory.
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

// HOME comes first and the password database second. Either callback may be absent, so each is
// tested before the call.
std::optional<fs::path> home_dir(const Environment& environment) {
  if (environment.variable) {
    if (auto home = absolute_or_none(environment.variable("HOME"))) return home;
  }
  if (environment.passwd_home) return absolute_or_none(environment.passwd_home());
  return std::nullopt;
}

// An XDG base folder: the variable when it holds an absolute path, else home joined with
// the fallback.
std::optional<fs::path> xdg_dir(const Environment& environment, std::string_view variable,
                                const fs::path& fallback) {
  if (environment.variable) {
    if (auto dir = absolute_or_none(environment.variable(variable))) return dir;
  }
  auto home = home_dir(environment);
  if (!home) return std::nullopt;
  // The fallback must be relative: joining an absolute path would replace the home folder.
  return *home / fallback;
}

std::optional<fs::path> roaming_dir(const Environment& environment) {
  return xdg_dir(environment, "XDG_CONFIG_HOME", ".config");
}

std::optional<fs::path> local_dir(const Environment& environment) {
  return xdg_dir(environment, "XDG_CACHE_HOME", ".cache");
}

}  // namespace

// Succeeds only if both bases are found, so config_dir is also empty when just the cache base is
// missing. With home /home/u and no XDG variables, the config folder is
// /home/u/.config/lumoraapp/Lumora/config.
std::optional<AppDirs> app_dirs(const Environment& environment) {
  auto roaming = roaming_dir(environment);
  if (!roaming) return std::nullopt;
  auto local = local_dir(environment);
  if (!local) return std::nullopt;
  return AppDirs{.config_dir = *roaming / project_path / "config",
                 .cache_dir = *local / project_path / "cache"};
}

std::optional<fs::path> config_dir(const Environment& environment) {
  auto dirs = app_dirs(environment);
  if (!dirs) return std::nullopt;
  return dirs->config_dir;
}

std::optional<fs::path> settings_path(const Environment& environment) {
  auto dir = config_dir(environment);
  if (!dir) return std::nullopt;
  return *dir / "settings.json";
}

std::optional<fs::path> cache_dir(const Environment& environment) {
  auto dirs = app_dirs(environment);
  if (!dirs) return std::nullopt;
  return dirs->cache_dir;
}

std::optional<KnownFolders> known_folder_dirs(const Environment& environment) {
  // Home is required here even when both XDG variables are set, unlike in app_dirs.
  auto profile = home_dir(environment);
  if (!profile) return std::nullopt;
  auto roaming = roaming_dir(environment);
  if (!roaming) return std::nullopt;
  auto local = local_dir(environment);
  if (!local) return std::nullopt;
  return KnownFolders{.profile = *profile, .roaming = *roaming, .local = *local};
}

std::optional<fs::path> legacy_data_dir(const Environment& environment) {
  auto known = known_folder_dirs(environment);
  if (!known) return std::nullopt;
  // Sits directly under the roaming base, without the organisation part, and so differs from the
  // current config folder.
  return known->roaming / "Lumora";
}

std::optional<fs::path> data_dir(const Environment& environment) {
  auto data = xdg_dir(environment, "XDG_DATA_HOME", fs::path(".local") / "share");
  if (!data) return std::nullopt;
  return *data / project_path;
}

// The environment is read anew on each call, so a changed variable takes effect at once.
std::optional<fs::path> config_dir() { return config_dir(system_environment()); }
std::optional<fs::path> settings_path() { return settings_path(system_environment()); }
std::optional<fs::path> cache_dir() { return cache_dir(system_environment()); }
std::optional<fs::path> legacy_data_dir() { return legacy_data_dir(system_environment()); }

}  // namespace lumora
