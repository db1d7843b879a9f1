#pragma once

// The desktop's shell on Linux: opening a file or folder with its default application
// (xdg-open), showing a file selected in the file manager (D-Bus), and the default pictures
// folder. Programs are started with argument lists, never as part of a command text, and are
// not waited for. UI thread (a QCoreApplication must exist for the D-Bus call).

#include <filesystem>
#include <string>
#include <vector>

#include "lumora/api/result.hpp"
#include "lumora/core/settings/environment.hpp"

namespace lumora::app::platform {

// Starts `program`, looked up on PATH when it holds no "/", with exactly these arguments, each
// handed over as it stands; the process's environment is ours, its signals are those of a
// fresh start (none ignored or blocked), its input is /dev/null and its session its own. The
// error says why it could not be started.
Result<void> start_detached(const std::string& program, const std::vector<std::string>& arguments);

// xdg-open with the target as its one argument. A relative target is made absolute first, so
// that a name beginning with "-" is never read as an option.
Result<void> open_with_shell(const std::filesystem::path& target);

// The file manager's ShowItems with the file's URI when one is on the session bus, running or
// activatable; otherwise open_with_shell on the parent folder. The error is that of the
// fallback. Waits for the file manager's answer (at most 10 s), so it is called off the UI
// thread; an error answer opens the parent folder instead.
Result<void> reveal_in_explorer(const std::filesystem::path& path);

inline constexpr const char* file_manager_service = "org.freedesktop.FileManager1";
inline constexpr const char* file_manager_object = "/org/freedesktop/FileManager1";

// HOME joined with "Pictures"; the relative path "Pictures" when HOME is unset.
std::filesystem::path default_pictures_dir(const Environment& environment);
std::filesystem::path default_pictures_dir();

}  // namespace lumora::app::platform
