/*
 * Converts Settings to and from JSON and moves that text to and from disk. Reading goes through
 * tables of fields, each pairing a key with a member and a reader function, while writing spells
 * out the same keys by hand, so a new member needs a change on both sides. Parsing and writing
 * report errors as values; load_settings alone turns them into defaults. A save builds the
 * complete text before the settings file is touched.
 */
#include "lumora/core/settings/settings.hpp"

#include <array>
#include <cmath>
#include <span>
#include <utility>

#include "files/file_io.hpp"
#include "lumora/api/json/reader.hpp"
#include "lumora/api/json/record.hpp"
#include "lumora/api/json/value.hpp"
#include "lumora/api/json/writer.hpp"

namespace lumora {

namespace {

namespace fs = std::filesystem;
using json::Presence;

// A unit enum case: its text, or an object with that one name and a null value.
Result<std::string> read_case_name(const json::Value& value) {
  if (value.is_string()) return value.as_string();
  // The size check comes before front(), which needs a non-empty object. So "dark" and {"dark":
  // null} both give dark, while {"dark": 1} is refused.
  if (value.is_object() && value.as_object().size() == 1 &&
      value.as_object().front().second.is_null()) {
    return value.as_object().front().first;
  }
  return fail(Error{std::string("invalid type: ") + std::string(value.kind_name()) +
                    ", expected an enum case"});
}

Result<Theme> read_theme(const json::Value& value) {
  auto name = read_case_name(value);
  if (!name) return fail(name.error());
  // Matching against theme_text keeps the spelling read and the spelling written the same. A new
  // Theme must be added to this list as well, or a file saved with it is refused on the next load.
  for (const Theme theme : {Theme::Dark, Theme::White}) {
    if (*name == theme_text(theme)) return theme;
  }
  return fail(Error{"unknown theme, expected \"dark\" or \"white\""});
}

Result<Aspect> read_aspect(const json::Value& value) {
  auto name = read_case_name(value);
  if (!name) return fail(name.error());
  if (auto aspect = aspect_from_text(*name)) return *aspect;
  return fail(Error{"unknown aspect, expected \"All\", \"Square\", \"Portrait\" or \"Landscape\""});
}

// JSON null means no folder and gives an empty optional inside a successful result; a failed
// result is kept for a value of the wrong type.
Result<std::optional<fs::path>> read_opt_path(const json::Value& value) {
  auto text = json::read_opt_string(value);
  if (!text) return fail(text.error());
  if (!*text) return std::optional<fs::path>{};
  // The first star opens the Result, the second the optional string inside it.
  return std::optional<fs::path>(fs::path(std::move(**text)));
}

Result<WindowState> read_window_state(const json::Value& value) {
  // None of the four is marked optional: a window object that lacks one of them is an error, not a
  // window with a default filled in. The table is built once, on the first call.
  static const std::array<json::Field<WindowState>, 4> fields = {
      json::field("x", &WindowState::x, json::read_f32),
      json::field("y", &WindowState::y, json::read_f32),
      json::field("width", &WindowState::width, json::read_f32),
      json::field("height", &WindowState::height, json::read_f32),
  };
  return json::read_record<WindowState>(value, fields);
}

Result<std::optional<WindowState>> read_opt_window_state(const json::Value& value) {
  return json::read_optional<WindowState>(value, read_window_state);
}

Result<SavedSearch> read_saved_search(const json::Value& value) {
  // Only the query is required. The other keys may be missing, so an entry that holds nothing but
  // a query can still be read.
  static const std::array<json::Field<SavedSearch>, 5> fields = {
      json::field("query", &SavedSearch::query, json::read_string),
      json::field("color", &SavedSearch::color, json::read_opt_string, Presence::Optional),
      json::field("aspect", &SavedSearch::aspect, read_aspect, Presence::Optional),
      json::field("source_id", &SavedSearch::source_id, json::read_opt_u64, Presence::Optional),
      json::field("source_title", &SavedSearch::source_title, json::read_opt_string,
                  Presence::Optional),
  };
  return json::read_record<SavedSearch>(value, fields);
}

Result<std::vector<std::string>> read_string_list(const json::Value& value) {
  return json::read_list<std::string>(value, json::read_string);
}

Result<std::vector<SavedSearch>> read_saved_searches(const json::Value& value) {
  return json::read_list<SavedSearch>(value, read_saved_search);
}

Result<Settings> read_settings(const json::Value& value) {
  // Every key is optional, so a file that lacks some of them still loads. A key that is present
  // must hold a valid value, though, because one bad field fails the whole record.
  static const std::array<json::Field<Settings>, 7> fields = {
      json::field("download_folder", &Settings::download_folder, read_opt_path, Presence::Optional),
      json::field("theme", &Settings::theme, read_theme, Presence::Optional),
      json::field("sidebar_hidden", &Settings::sidebar_hidden, json::read_bool, Presence::Optional),
      json::field("window", &Settings::window, read_opt_window_state, Presence::Optional),
      json::field("migrated_from_electron", &Settings::migrated_from_electron, json::read_bool,
                  Presence::Optional),
      json::field("recent_searches", &Settings::recent_searches, read_string_list,
                  Presence::Optional),
      json::field("saved_searches", &Settings::saved_searches, read_saved_searches,
                  Presence::Optional),
  };
  return json::read_record<Settings>(value, fields);
}

void write_opt_string(json::Writer& writer, const std::optional<std::string>& text) {
  if (text) {
    writer.string(*text);
  } else {
    writer.null();
  }
}

// Writes all five keys that read_saved_search knows, with null for an absent color or source; the
// optional readers take that null back as absent.
void write_saved_search(json::Writer& writer, const SavedSearch& search) {
  writer.begin_object();
  writer.key("query");
  writer.string(search.query);
  writer.key("color");
  write_opt_string(writer, search.color);
  writer.key("aspect");
  writer.string(aspect_text(search.aspect));
  writer.key("source_id");
  if (search.source_id) {
    writer.u64(*search.source_id);
  } else {
    writer.null();
  }
  writer.key("source_title");
  write_opt_string(writer, search.source_title);
  writer.end_object();
}

// Guards write_settings_json: one infinite or NaN member is enough to have the whole window left
// out.
bool window_is_finite(const WindowState& window) {
  return std::isfinite(window.x) && std::isfinite(window.y) && std::isfinite(window.width) &&
         std::isfinite(window.height);
}

void write_window_state(json::Writer& writer, const WindowState& window) {
  writer.begin_object();
  writer.key("x");
  writer.f32(window.x);
  writer.key("y");
  writer.f32(window.y);
  writer.key("width");
  writer.f32(window.width);
  writer.key("height");
  writer.f32(window.height);
  writer.end_object();
}

}  // namespace

std::string_view theme_text(Theme theme) {
  switch (theme) {
    case Theme::Dark:
      return "dark";
    case Theme::White:
      return "white";
  }
  // Reached only by a value outside the enum. The switch has no default case, so compilers can
  // warn when a new Theme is not handled.
  return "dark";
}

// Syntax errors and errors in a field's value come back through the same Result, so a caller
// cannot tell them apart by type.
Result<Settings> parse_settings_json(std::string_view text) {
  auto document = json::parse_strict(text);
  if (!document) return fail(document.error());
  return read_settings(*document);
}

Result<std::string> write_settings_json(const Settings& settings) {
  json::Writer writer;
  writer.begin_object();
  writer.key("download_folder");
  if (settings.download_folder) {
    // The path is the one value here whose writing can fail. The error leaves the function at once
    // and the half-built text is dropped with the writer.
    auto written = writer.path(*settings.download_folder);
    if (!written) return fail(written.error());
  } else {
    writer.null();
  }
  writer.key("theme");
  writer.string(theme_text(settings.theme));
  writer.key("sidebar_hidden");
  writer.boolean(settings.sidebar_hidden);
  writer.key("window");
  // A non-finite value would be written as null, which the reader refuses with the whole file.
  if (settings.window && window_is_finite(*settings.window)) {
    write_window_state(writer, *settings.window);
  } else {
    writer.null();
  }
  writer.key("migrated_from_electron");
  writer.boolean(settings.migrated_from_electron);
  writer.key("recent_searches");
  writer.begin_array();
  for (const std::string& query : settings.recent_searches) writer.string(query);
  writer.end_array();
  writer.key("saved_searches");
  writer.begin_array();
  for (const SavedSearch& search : settings.saved_searches) write_saved_search(writer, search);
  writer.end_array();
  writer.end_object();
  return writer.take();
}

// A file that is missing, too large or invalid gives plain defaults, and the caller is not told
// which it was. The next save then replaces whatever the file held.
Settings load_settings(const fs::path& path) {
  auto bytes = files::read_file(path);
  if (!bytes) return Settings{};
  auto settings = parse_settings_json(*bytes);
  if (!settings) return Settings{};
  return std::move(*settings);
}

Result<void> save_settings(const Settings& settings, const fs::path& path) {
  // A bare file name such as "settings.json" has no parent, and there is no folder to create for
  // it.
  if (path.has_parent_path()) {
    auto created = files::create_folders(path.parent_path());
    if (!created) return created;
  }
  // Replacing the extension turns "settings.json" into "settings.json.tmp" in the same folder as
  // the target.
  fs::path temporary = path;
  temporary.replace_extension("json.tmp");
  // The text is made before any file is written, so settings that cannot be written as JSON leave
  // the existing file as it was.
  auto text = write_settings_json(settings);
  if (!text) return fail(text.error());
  return files::as_result(
      files::replace_whole_file({.target = path, .temporary = temporary}, *text));
}

}  // namespace lumora
