#pragma once

// What a window's frames draw on, set in one place: the UI executor (its clock drives the
// animations; none: the steady clock), the image cache its image elements load from (a
// finished load re-renders the window) and the embedded assets (SVGs and bitmaps). Each may
// be null; what is set must outlive the window.

#include "uikit/fwd.hpp"

namespace uikit {

struct WindowContext {
  Executor* executor = nullptr;
  ImageCache* images = nullptr;
  const AssetSource* assets = nullptr;
  bool operator==(const WindowContext&) const = default;
};

void set_window_context(Window& window, const WindowContext& context);  // marks it dirty
const WindowContext& window_context(Window& window);

// Each sets one part of the context and keeps the others.
void set_executor(Window& window, Executor& executor);
void set_image_cache(Window& window, ImageCache* cache);
ImageCache* image_cache(Window& window);

}  // namespace uikit
