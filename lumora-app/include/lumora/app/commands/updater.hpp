#pragma once

// The answer to a newer release: the prompt, and on "Download now" the download of the
// platform's file into the download folder, shown in the file manager. This program never
// runs what it downloaded and keeps running. The elevated start of a Windows installer is
// only the command it would need, built and tested here.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumora/api/result.hpp"
#include "lumora/app/app/lumora.hpp"
#include "lumora/core/downloads/download_error.hpp"
#include "lumora/core/updates/release_check.hpp"

namespace lumora::app {

inline constexpr std::string_view update_prompt_message =
    "A new version of Lumora is available! Would you like to download it now?";
inline constexpr std::string_view update_download_button = "Download now";  // answer 0
inline constexpr std::string_view update_skip_button = "Skip";              // answer 1
inline constexpr std::string_view update_download_failed =
    "Download error Check you internet connection";

// https only; plain http only to the loopback host (the local fake service of the demo and the
// tests). Anything else, including a userinfo part, is refused.
bool is_update_download_allowed(std::string_view url);

// "LumoraUpdate" and the extension of the address's last path segment when that is 1 to 16
// letters or digits (".AppImage", ".deb"); else just "LumoraUpdate".
std::string update_file_name(std::string_view url);

// UI thread: shows the prompt over the main window (notes as the detail, also when empty);
// "Download now" starts download_update, any other answer drops the offer.
void prompt_for_update(Lumora& view, UpdateOffer offer);

// UI thread: toasts "Downloading update" and downloads into the download folder through a
// ".part" file; then toasts "Update saved: {file}" and reveals it. A refused address or a
// failed download toasts the download error; a refused address is also printed.
void download_update(Lumora& view, const UpdateOffer& offer);

// UI thread, when the download has ended; the outer failure is a job that ended abnormally.
void finish_update_download(Lumora& view,
                            Result<Result<std::filesystem::path, DownloadError>> outcome);

// --- The elevated start of a Windows installer (never run on this platform) ---------------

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
