#pragma once

// A Window shown on the screen: one canvas widget painted with QPainter, fed with Qt's mouse,
// wheel and key events. Needs a running QApplication (see load_fonts()).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "uikit/window.hpp"

class QWidget;

namespace uikit {

struct WindowOptions {
  std::string title{};
  std::string app_id{};  // the desktop file name, such as "com.lumoraapp.lumora"
  Size min_size{};
  std::optional<Bounds> bounds{};  // on the screen; none: the window system chooses
  bool resizable = true;
};

// The viewport a window opened with `options` starts with: its bounds' size in whole pixels, at
// least the minimum; none when the window system chooses.
std::optional<Size> first_viewport(const WindowOptions& options);

class CanvasWidget;

class NativeWindow : public Window {
 public:
  NativeWindow(App& app, const WindowOptions& options, RenderFn render);  // shown at once
  ~NativeWindow() override;

  Bounds window_bounds() const;  // the client area on the screen, logical pixels
  bool maximized_or_fullscreen() const;
  void minimize();
  void activate();
  void close();  // asks the close hook first, as the window system's close does
  void on_bounds_changed(std::function<void(Bounds)> observer);
  void on_should_close(std::function<bool()> hook);  // false keeps the window open
  QWidget* widget() const;

 private:
  enum class PlatformDrag { None, Running, TakenBack };
  std::unique_ptr<CanvasWidget> canvas_;
  PlatformDrag platform_drag_ = PlatformDrag::None;  // the platform's drag of this window
};

}  // namespace uikit
