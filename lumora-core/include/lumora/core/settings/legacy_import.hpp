#pragma once

// The one-time import of the download folder and the window bounds from the older desktop
// version's files. Its files are only read, never changed.

#include <filesystem>
#include <optional>

#include "lumora/api/json/value.hpp"
#include "lumora/core/settings/environment.hpp"
#include "lumora/core/settings/settings.hpp"

namespace lumora {

// Fills only what is unset: the folder from "storage/downloadFolder.json" ("folder"), the
// window from "window-state-main.json" (all four of "x", "y", "width", "height" or none).
// Always sets migrated_from_electron; missing or malformed files contribute nothing.
void migrate_legacy_settings(Settings& settings, const std::filesystem::path& legacy_dir);

// The whole file as one strict JSON value followed only by white space; none on any fault.
std::optional<json::Value> read_json_file_value(const std::filesystem::path& path);

// The start-up read: the settings after the one-time import, and whether the caller is to
// save them once now (the import ran and there is a settings file to keep its flag in).
struct SettingsAtStart {
  Settings settings{};
  bool save_once = false;
  bool operator==(const SettingsAtStart&) const = default;
};

// Start-up: load the settings (defaults without a path); when the import has not run yet,
// import from legacy_data_dir when there is one. It writes nothing: the save it asks for is the
// caller's, which ignores a failure.
SettingsAtStart load_settings_with_import(
    const std::optional<std::filesystem::path>& settings_path, const Environment& environment);

}  // namespace lumora
