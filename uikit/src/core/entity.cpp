/*
 * Remembers which windows read a value while rendering, and notifies them later. A RenderingScope
 * names the current window for its thread, note() records it, and notify() calls those still
 * alive.
 */
#include "uikit/entity.hpp"

#include <algorithm>

#include "uikit/window.hpp"

namespace uikit::detail {

namespace {
thread_local const std::shared_ptr<WindowLink>* rendering = nullptr;
}

// Keeps the address of `window`, which must outlive the scope; the previous one is restored
// afterwards, so scopes nest.
RenderingScope::RenderingScope(const std::shared_ptr<WindowLink>& window) : previous_(rendering) {
  rendering = &window;
}

RenderingScope::~RenderingScope() { rendering = previous_; }

void Renderers::note() {
  if (!rendering) return;
  const std::shared_ptr<WindowLink>& current = *rendering;
  // Read many times a frame by the same window: the last one is checked first.
  if (!windows_.empty() && windows_.back().lock() == current) return;
  std::erase_if(windows_, [](const std::weak_ptr<WindowLink>& w) { return w.expired(); });
  const bool known = std::any_of(windows_.begin(), windows_.end(),
                                 [&](const auto& w) { return w.lock() == current; });
  if (!known) windows_.push_back(current);
}

void Renderers::notify() const {
  for (const std::weak_ptr<WindowLink>& w : windows_) {
    // A link can outlive its window, leaving the pointer null.
    if (const std::shared_ptr<WindowLink> link = w.lock(); link && link->window) {
      link->window->notify();
    }
  }
}

}  // namespace uikit::detail
