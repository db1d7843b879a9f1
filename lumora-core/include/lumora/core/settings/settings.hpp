#pragma once

// The persisted settings ("settings.json") and their exact JSON form.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumora/base/result.hpp"
#include "lumora/core/records/aspect.hpp"

namespace lumora {

enum class Theme {
  Dark,   // "dark", the default
  White,  // "white"
};

std::string_view theme_text(Theme theme);

// Main-window bounds in logical pixels; x and y are the top-left corner.
struct WindowState {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  bool operator==(const WindowState&) const = default;
};

struct SavedSearch {
  std::string query{};
  std::optional<std::string> color{};
  Aspect aspect = Aspect::All;
  std::optional<std::uint64_t> source_id{};
  std::optional<std::string> source_title{};  // kept for display
  bool operator==(const SavedSearch&) const = default;
};

struct Settings {
  std::optional<std::filesystem::path> download_folder{};  // none: the default folder
  Theme theme = Theme::Dark;
  bool sidebar_hidden = false;
  std::optional<WindowState> window{};
  bool migrated_from_electron = false;         // the one-time import has run
  std::vector<std::string> recent_searches{};  // newest first
  std::vector<SavedSearch> saved_searches{};   // in the order they were added
  bool operator==(const Settings&) const = default;
};

// The strict reading of the file's text, with the array and {"name": null} forms.
Result<Settings> parse_settings_json(std::string_view text);
// The pretty form that save_settings writes; fails only on a download folder that is not
// valid UTF-8.
Result<std::string> write_settings_json(const Settings& settings);

// A missing, unreadable or malformed file gives the defaults, silently.
Settings load_settings(const std::filesystem::path& path);
// Creates the parent folders, writes "<name>.json.tmp" beside the file and renames it over
// the file, so the file is always the old or the new whole document.
Result<void> save_settings(const Settings& settings, const std::filesystem::path& path);

}  // namespace lumora
