/*
 * Keeps the search lists inside a Settings object and picks the folder downloads go to. These
 * functions change only the object they are given and write nothing to disk, so saving is left to
 * the caller. Both add functions trim the query first and ignore a blank one.
 */
#include "lumora/core/settings/history.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "lumora/api/text/text.hpp"

namespace lumora {

void add_recent_search(Settings& settings, std::string_view query) {
  const std::string_view trimmed = text::trim(query);
  if (trimmed.empty()) return;
  auto& recent = settings.recent_searches;
  // Erasing the old entry before the insert moves a repeated search to the front: with [a, b],
  // adding " b " gives [b, a].
  std::erase(recent, trimmed);
  recent.insert(recent.begin(), std::string(trimmed));
  // New entries go in at the front, so cutting the tail drops the oldest.
  if (recent.size() > max_recent_searches) recent.resize(max_recent_searches);
}

bool add_saved_search(Settings& settings, SavedSearch search) {
  const std::string_view trimmed = text::trim(search.query);
  if (trimmed.empty()) return false;
  // Stored trimmed, so that the same search typed with blanks around it is still one entry.
  search.query = std::string(trimmed);
  const bool stored =
      std::ranges::find(settings.saved_searches, search) != settings.saved_searches.end();
  if (stored) return false;
  settings.saved_searches.push_back(std::move(search));
  return true;
}

void remove_saved_search(Settings& settings, std::size_t index) {
  if (index >= settings.saved_searches.size()) return;
  settings.saved_searches.erase(settings.saved_searches.begin() +
                                static_cast<std::ptrdiff_t>(index));
}

// A folder from the settings wins, then Pictures under HOME, then a relative Pictures when HOME is
// not set.
std::filesystem::path effective_download_folder(const Settings& settings,
                                                const Environment& environment) {
  if (settings.download_folder) return *settings.download_folder;
  std::optional<std::string> home;
  if (environment.variable) home = environment.variable("HOME");
  if (!home) return "Pictures";
  // An empty value gives the relative "Pictures"; a trailing separator is not doubled.
  return std::filesystem::path(*home) / "Pictures";
}

std::filesystem::path effective_download_folder(const Settings& settings) {
  return effective_download_folder(settings, system_environment());
}

}  // namespace lumora
