// FIXME: folded into the owners' versions of these operations (see the header).

#include "lumora/app/app/shell_stand_ins.hpp"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <system_error>
#include <utility>

#include "lumora/app/app/toasts.hpp"
#include "uikit/app.hpp"
#include "uikit/image.hpp"

namespace lumora::app {
namespace {

std::string_view kind_name(ShellOpenKind kind) {
  switch (kind) {
    case ShellOpenKind::File:
      return "File";
    case ShellOpenKind::Reveal:
      return "Reveal";
    case ShellOpenKind::Folder:
      return "Folder";
    case ShellOpenKind::Share:
      return "Share";
  }
  // Reached only by a value outside the enumerators; without it, such a value would run off the
  // end of a function that must return something.
  return "Share";
}

// startDetached tells only whether the process started. Its exit status is not waited for, so
// success here does not mean that the path was opened.
Result<void> xdg_open(ShellOpenKind kind, const std::filesystem::path& path) {
  // Revealing opens the containing folder: /a/b.jpg becomes /a.
  const std::filesystem::path target = kind == ShellOpenKind::Reveal ? path.parent_path() : path;
  // An argument list, never a shell: no character of the path is interpreted.
  if (!QProcess::startDetached(QStringLiteral("xdg-open"),
                               QStringList{QString::fromStdString(target.string())})) {
    return fail(Error{"xdg-open could not be started"});
  }
  return {};
}

// Handed out by reference, so set_shell_opener can replace the opener in place and the next
// open_path uses the new one.
ShellOpener& opener_slot() {
  static ShellOpener opener = xdg_open;  // UI thread only
  return opener;
}

void release_in(uikit::Window& window, const uikit::ImageSource& source) {
  uikit::ImageCache* cache = uikit::image_cache(window);
  if (cache == nullptr) return;
  // The entry belongs to the cache, so its textures are dropped before remove takes it away.
  if (const uikit::ImageEntry* entry = cache->find(source); entry && entry->image)
    cache->drop_textures(*entry->image);
  cache->remove(source);
}

}  // namespace

void persist_settings(Lumora& view) {
  if (!view.settings_path) return;
  Result<void> saved = save_settings(view.settings, *view.settings_path);
  if (!saved) std::fprintf(stderr, "failed to save settings: %s\n", saved.error().message.c_str());
}

void release_cached_image(Lumora& view, std::string_view url) {
  if (view.window == nullptr) return;
  const uikit::ImageSource source = uikit::image_source(url);
  uikit::App* app = view.window->app();
  // Without an app only this window's cache can be reached; otherwise the image is released in
  // every window the app lists.
  if (app == nullptr) {
    release_in(*view.window, source);
    return;
  }
  for (uikit::Window* window : app->windows()) release_in(*window, source);
}

void open_path(Lumora& view, ShellOpenKind kind, const std::filesystem::path& path) {
  if (kind == ShellOpenKind::Share) return;
  // Starts as a success, so kinds other than Folder go straight to the opener. A folder that
  // cannot be created turns it into a failure and the opener is skipped; one that exists already
  // is no error.
  Result<void> opened;
  if (kind == ShellOpenKind::Folder) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) opened = fail(Error{error.message()});
  }
  if (opened) opened = opener_slot()(kind, path);
  if (opened) return;
  // A string_view need not end in a null character, so its length is passed along with the
  // pointer.
  std::fprintf(stderr, "%.*s %s: %s\n", static_cast<int>(kind_name(kind).size()),
               kind_name(kind).data(), path.c_str(), opened.error().message.c_str());
  show_toast(view, "Could not open it, sorry");
}

void set_shell_opener(ShellOpener opener) { opener_slot() = std::move(opener); }

}  // namespace lumora::app
