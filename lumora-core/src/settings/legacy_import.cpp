/*
 * Fills gaps in the settings from JSON files kept in an older data folder. At start the current
 * settings are loaded first; unless their migrated flag is set, the older folder is looked up and
 * its download folder and window geometry are copied in. A file that is missing or malformed
 * yields no value rather than an error, so a bad old file cannot stop the start.
 */
#include "lumora/core/settings/legacy_import.hpp"

#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "files/file_io.hpp"
#include "lumora/api/json/reader.hpp"
#include "lumora/api/text/text.hpp"
#include "lumora/core/settings/app_dirs.hpp"

namespace lumora {

namespace {

namespace fs = std::filesystem;

// A JSON number of any kind, by way of the nearest double; one outside the float range
// counts as absent.
std::optional<float> legacy_number(const json::Value& object, std::string_view name) {
  // When the object repeats a key, its last entry is the one that counts.
  const json::Value* value = object.find_last(name);
  if (value == nullptr || !value->is_number()) return std::nullopt;
  const auto number = static_cast<float>(value->as_number().float_value);
  if (!std::isfinite(number)) return std::nullopt;
  return number;
}

std::optional<fs::path> legacy_download_folder(const fs::path& legacy_dir) {
  auto document = read_json_file_value(legacy_dir / "storage" / "downloadFolder.json");
  if (!document || !document->is_object()) return std::nullopt;
  const json::Value* folder = document->find_last("folder");
  if (folder == nullptr || !folder->is_string()) return std::nullopt;
  return fs::path(folder->as_string());
}

std::optional<WindowState> legacy_window(const fs::path& legacy_dir) {
  auto document = read_json_file_value(legacy_dir / "window-state-main.json");
  if (!document || !document->is_object()) return std::nullopt;
  auto x = legacy_number(*document, "x");
  auto y = legacy_number(*document, "y");
  auto width = legacy_number(*document, "width");
  auto height = legacy_number(*document, "height");
  // The geometry is taken whole or not at all; one missing or unusable number discards the other
  // three.
  if (!x || !y || !width || !height) return std::nullopt;
  return WindowState{.x = *x, .y = *y, .width = *width, .height = *height};
}

}  // namespace

// Values already set are kept. The flag is set even when neither file gave anything, so a folder
// that was found is consulted once.
void migrate_legacy_settings(Settings& settings, const fs::path& legacy_dir) {
  if (!settings.download_folder) settings.download_folder = legacy_download_folder(legacy_dir);
  if (!settings.window) settings.window = legacy_window(legacy_dir);
  settings.migrated_from_electron = true;
}

std::optional<json::Value> read_json_file_value(const fs::path& path) {
  auto bytes = files::read_file(path);
  if (!bytes || !text::is_valid_utf8(*bytes)) return std::nullopt;
  auto document = json::parse_strict(*bytes);
  if (!document) return std::nullopt;
  return std::move(*document);
}

SettingsAtStart load_settings_with_import(const std::optional<fs::path>& settings_path,
                                          const Environment& environment) {
  // An unreadable settings file loads as defaults with the flag unset, so that start goes through
  // the import too.
  SettingsAtStart start{.settings = settings_path ? load_settings(*settings_path) : Settings{}};
  if (start.settings.migrated_from_electron) return start;
  if (auto legacy = legacy_data_dir(environment)) migrate_legacy_settings(start.settings, *legacy);
  // A save is asked for even when the older folder could not be found: the flag then stays
  // false and the import is tried again at the next start.
  start.save_once = settings_path.has_value();
  return start;
}

}  // namespace lumora
