#pragma once

// FIXME: the least of the root-view operations that the cache, folder, mood-board and update
// commands call and that other parts of the shell own (saving the settings, releasing a
// decoded image, opening and revealing paths). Each goes when its owner's version arrives.

#include <filesystem>
#include <functional>
#include <string_view>

#include "lumora/api/result.hpp"
#include "lumora/app/app/lumora.hpp"

namespace lumora::app {

// Writes "settings.json" when the view has a settings path; a failure is printed as
// "failed to save settings: ..." and nothing else happens.
void persist_settings(Lumora& view);

// Drops the decoded image of the URL from the image cache of every window of the view's
// application (the view's own window when it has no application), textures included.
void release_cached_image(Lumora& view, std::string_view url);

enum class ShellOpenKind { File, Reveal, Folder, Share };

// Performs the action; a failure is printed as "{kind} {path}: {error}" and toasted
// "Could not open it, sorry". Share does nothing.
void open_path(Lumora& view, ShellOpenKind kind, const std::filesystem::path& path);

// What open_path hands the desktop; the default starts "xdg-open" with an argument list (the
// parent folder for Reveal). Tests install a recorder. UI thread only.
using ShellOpener = std::function<Result<void>(ShellOpenKind, const std::filesystem::path&)>;
void set_shell_opener(ShellOpener opener);

}  // namespace lumora::app
