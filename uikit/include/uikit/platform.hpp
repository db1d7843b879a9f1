#pragma once

// The desktop services the views use: opening links, the clipboard, a prompt and a folder
// picker. Prompt and picker never block: their answer comes later, on the UI thread.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "uikit/geometry.hpp"
#include "uikit/menu.hpp"
#include "uikit/result.hpp"

class QWidget;

namespace uikit {

class Window;

// Only http, https and mailto links are handed to the browser; file:, custom schemes and
// anything unparsable are refused.
bool is_openable_url(std::string_view url);

// Straight RGBA, 4 bytes a pixel, rows top to bottom without padding.
struct ClipboardImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba{};
  bool operator==(const ClipboardImage&) const = default;
};

enum class PromptLevel { Info, Warning, Critical };

struct Prompt {
  PromptLevel level = PromptLevel::Info;
  std::string message{};
  std::string detail{};  // may be empty
  std::vector<std::string> buttons{};
};
using PromptAnswer = std::function<void(std::optional<std::size_t>)>;  // none: dismissed

struct FolderPickOptions {
  std::string confirm_label{};  // the accept button's text
};
using FoldersPicked = std::function<void(std::vector<std::filesystem::path>)>;  // empty: cancel

class Platform {
 public:
  virtual ~Platform() = default;
  virtual Result<void> open_url(std::string_view url) = 0;
  virtual void write_clipboard_text(std::string text) = 0;
  virtual Result<void> write_clipboard_image(const ClipboardImage& image) = 0;
  // `window` may be null; the dialogs then have no parent.
  virtual void prompt(Window* window, Prompt prompt, PromptAnswer answer) = 0;
  virtual void pick_folders(Window* window, FolderPickOptions options, FoldersPicked picked) = 0;
  // At a point of the window, drawn in `style`; returns at once, the chosen entry dispatches
  // its action.
  virtual void show_popup_menu(Window& window, Point at, std::vector<MenuItem> items,
                               const MenuStyle& style) = 0;
  void set_menus(std::vector<Menu> menus) { menus_ = std::move(menus); }  // kept, not drawn
  const std::vector<Menu>& menus() const { return menus_; }

 private:
  std::vector<Menu> menus_;
};

// The platform through Qt: QDesktopServices, QClipboard, QMessageBox and QFileDialog opened
// without blocking. parent_of maps a window to the widget its dialogs belong to; launch hands
// a checked link to the desktop (default: QDesktopServices; tests record instead).
class QtPlatform : public Platform {
 public:
  using Launcher = std::function<bool(const std::string& url)>;
  explicit QtPlatform(std::function<QWidget*(Window&)> parent_of = {}, Launcher launch = {});
  Result<void> open_url(std::string_view url) override;
  void write_clipboard_text(std::string text) override;
  Result<void> write_clipboard_image(const ClipboardImage& image) override;
  void prompt(Window* window, Prompt prompt, PromptAnswer answer) override;
  void pick_folders(Window* window, FolderPickOptions options, FoldersPicked picked) override;
  void show_popup_menu(Window& window, Point at, std::vector<MenuItem> items,
                       const MenuStyle& style) override;

 private:
  QWidget* parent(Window* window) const;
  std::function<QWidget*(Window&)> parent_of_;
  Launcher launch_;
};

}  // namespace uikit
