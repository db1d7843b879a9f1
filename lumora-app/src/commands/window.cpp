// The window's placement, closing and minimising, and the toasts' timers.

#include <algorithm>
#include <utility>

#include "commands/common.hpp"
#include "commands/handlers.hpp"
#include "lumora/app/commands/window_state.hpp"
#include "shell/services.hpp"

namespace lumora::app {
namespace {

// The window's bounds as they are (maximised or not) into the settings, then saved.
ShellEffects save_window_bounds(Lumora& view) {
  const ShellWindow* window = view.services ? view.services->shell_window : nullptr;
  if (window == nullptr) return {};
  store_window_bounds(view.core.settings, window->bounds());
  return just(save_settings_now(view));
}

}  // namespace

void store_window_bounds(Settings& settings, const uikit::Bounds& bounds) {
  settings.window = WindowState{.x = bounds.left(),
                                .y = bounds.top(),
                                .width = bounds.size.width,
                                .height = bounds.size.height};
}

// A move or resize is saved 0.5 s later, once for a burst. Maximised and full-screen bounds
// are not what the next start should open with.
ShellEffects apply(Lumora& view, msg::WindowMoved) {
  if (!view.jobs || view.jobs->window_save_pending) return {};
  const ShellWindow* window = view.services ? view.services->shell_window : nullptr;
  if (window == nullptr || window->maximized_or_fullscreen()) return {};
  view.jobs->window_save_pending = true;
  return just(step::After{.delay = window_save_delay, .msg = msg::WindowSaveDue{}});
}

ShellEffects apply(Lumora& view, msg::WindowSaveDue) {
  if (view.jobs) view.jobs->window_save_pending = false;
  return save_window_bounds(view);
}

// Closing saves the bounds, then quits; Quit itself leaves the saved bounds as they are.
ShellEffects apply(Lumora& view, msg::CloseWindow) {
  ShellEffects fx = save_window_bounds(view);
  fx.add(step::Quit{});
  return fx;
}

ShellEffects apply(Lumora&, msg::Quit) { return just(step::Quit{}); }

ShellEffects apply(Lumora&, msg::Minimize) { return just(step::MinimizeWindow{}); }

ShellEffects apply(Lumora& view, msg::ToastFading m) {
  std::vector<Toast>& toasts = view.core.toasts;
  const auto toast = std::find_if(toasts.begin(), toasts.end(),
                                  [&](const Toast& t) { return t.id == m.toast_id; });
  if (toast != toasts.end()) toast->fading = true;
  return just(step::After{.delay = toast_fades_for, .msg = msg::ToastGone{m.toast_id}});
}

ShellEffects apply(Lumora& view, msg::ToastGone m) {
  std::erase_if(view.core.toasts, [&](const Toast& t) { return t.id == m.toast_id; });
  return {};
}

}  // namespace lumora::app
