#pragma once

// Recent and saved searches, and the folder downloads go to. All in memory: the caller
// saves the settings after a change.

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "lumora/core/settings/environment.hpp"
#include "lumora/core/settings/settings.hpp"

namespace lumora {

inline constexpr std::size_t max_recent_searches = 10;

// Trims the query (Unicode white space); a blank one changes nothing. Equal entries
// (byte for byte) are dropped, the query goes first, the list keeps at most 10.
void add_recent_search(Settings& settings, std::string_view query);
// False, and nothing stored, when the trimmed query is blank or an equal search (all five
// members) is stored already.
bool add_saved_search(Settings& settings, SavedSearch search);
// An index past the end changes nothing.
void remove_saved_search(Settings& settings, std::size_t index);

// The chosen folder, else $HOME/Pictures, else the relative "Pictures". Creates nothing.
std::filesystem::path effective_download_folder(const Settings& settings,
                                                const Environment& environment);
std::filesystem::path effective_download_folder(const Settings& settings);

}  // namespace lumora
