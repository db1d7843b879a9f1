/*
 * Works out the bounds of the main window, opens it with the root view inside, and keeps a handle
 * through which other code reaches both. The bounds come from the saved settings, with the minimum
 * size and the centre of the display as fallbacks. The build callback runs while the window is
 * being opened and hands out the view's sender, which is stored in the handle once opening has
 * succeeded. After a failure the handle is left as it was and the error goes to stderr.
 */
#include "lumora/app/main/main_window.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "lumora/app/commands/root_view.hpp"
#include "lumora/app/ui/root_render.hpp"
#include "lumora/core/settings/app_dirs.hpp"

namespace lumora::app {

namespace {

// The finite test has to come first: std::max would return a NaN given as its first argument, and
// would let positive infinity through.
float at_least(float saved, float minimum) {
  if (!std::isfinite(saved)) return minimum;  // NaN and infinity alike
  return std::max(saved, minimum);
}

// Fitting to the display wins over the size asked for, so the result can be smaller than the
// window's minimum size.
uikit::Bounds centred(uikit::Size size, const std::optional<uikit::Bounds>& display) {
  if (!display) return uikit::Bounds{{0, 0}, size};
  const uikit::Size fitted{std::min(size.width, display->size.width),
                           std::min(size.height, display->size.height)};
  return uikit::Bounds{{display->left() + (display->size.width - fitted.width) / 2,
                        display->top() + (display->size.height - fitted.height) / 2},
                       fitted};
}

std::optional<MainWindowHandle>& handle_slot() {
  static std::optional<MainWindowHandle> handle;  // UI thread only
  return handle;
}

}  // namespace

// A finite saved position is used as it stands, and the size is then only raised to the minimum,
// not cut to the display.
uikit::Bounds main_window_bounds(const std::optional<WindowState>& saved,
                                 const std::optional<uikit::Bounds>& display) {
  if (!saved) return centred(main_window_min_size, display);
  const uikit::Size size{at_least(saved->width, main_window_min_size.width),
                         at_least(saved->height, main_window_min_size.height)};
  // A position that is not a number cannot be placed anywhere sensible on a screen.
  if (!std::isfinite(saved->x) || !std::isfinite(saved->y)) return centred(size, display);
  return uikit::Bounds{{saved->x, saved->y}, size};
}

uikit::WindowOptions main_window_options(const uikit::Bounds& bounds) {
  return uikit::WindowOptions{.title = std::string(main_window_title),
                              .app_id = std::string(app_id),
                              .min_size = main_window_min_size,
                              .bounds = bounds,
                              .resizable = true};
}

uikit::WindowOptions first_main_window_options(const std::optional<std::filesystem::path>& settings,
                                               const std::optional<uikit::Bounds>& display) {
  // Stays empty without a settings path, which leads to the minimum size, centred.
  std::optional<WindowState> saved;
  if (settings) saved = load_settings(*settings).window;
  return main_window_options(main_window_bounds(saved, display));
}

const std::optional<MainWindowHandle>& main_window_handle() { return handle_slot(); }

void open_main_window(Application& app, const Environment& environment) {
  // A read of its own: the context reads the settings again (and may import into them).
  const uikit::WindowOptions options =
      first_main_window_options(settings_path(environment), app.primary_display());

  // Declared outside the callback, which fills it in by reference, because the handle below needs
  // it after open_window returns.
  Send view;
  const auto build = [&](ShellWindow& window) -> uikit::RenderFn {
    RootView root = create_root_view(window, app, environment);
    // Must come before the close hook is made, since the hook copies the sender as it is at that
    // moment.
    view = root.get().controls.send;
    window.window().focus(root.get().controls.focus_handle);
    window.on_should_close([&app, view]() -> bool {
      // Once a quit is under way the window may close without another message, so the saved bounds
      // are left alone.
      if (app.quitting()) return true;
      view(msg::CloseWindow{});  // saves the bounds, then quits
      return true;
    });
    // The window keeps the view alive through its render.
    return [root = std::move(root)](uikit::Cx& cx) mutable -> uikit::Element& {
      Lumora& current = root.get();
      // The changes to the state are made here, before drawing, which gets the state as const.
      prepare_root_frame(current, cx.window().viewport());
      return ui::render_root(cx, std::as_const(current));
    };
  };
  Result<ShellWindow*> window = app.open_window(options, build);
  if (!window) {
    std::fprintf(stderr, "failed to open the main window: %s\n", window.error().message.c_str());
    return;
  }
  handle_slot() = MainWindowHandle{.view = view, .window = *window};
}

}  // namespace lumora::app
