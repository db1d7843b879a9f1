#pragma once

// What the update check may download and what it names the file, and the elevated start of a
// Windows installer, kept for that platform: on this one a downloaded update is never run.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lumora::app {

// https only; plain http only to the loopback host (the local fake service of the demo and the
// tests). Anything else, including a userinfo part, is refused.
bool is_update_download_allowed(std::string_view url);

// "LumoraUpdate" and the extension of the address's last path segment when that is 1 to 16
// letters or digits (".AppImage", ".deb"); else just "LumoraUpdate".
std::string update_file_name(std::string_view url);

struct CommandLine {
  std::string program{};
  std::vector<std::string> arguments{};
  bool operator==(const CommandLine&) const = default;
};

// Every single-quote form PowerShell reads as a quote ("'", U+2018, U+2019, U+201A, U+201B)
// doubled, so the text stays one single-quoted string.
std::string escape_powershell_single_quoted(std::string_view text);

// "powershell" "-NoProfile" "-Command" "Start-Process -FilePath '<path>' -Verb RunAs"; the
// path is read as UTF-8 with anything invalid as U+FFFD, then escaped.
CommandLine elevated_installer_command(const std::filesystem::path& installer);

}  // namespace lumora::app
