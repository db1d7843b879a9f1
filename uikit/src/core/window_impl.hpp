#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/interaction.hpp"
#include "core/layout.hpp"
#include "core/paint.hpp"
#include "core/text.hpp"
#include "uikit/cx.hpp"
#include "uikit/scroll.hpp"
#include "uikit/window.hpp"

namespace uikit {

struct Window::Impl {
  Arena arena;
  TextShaper shaper;
  PaintCaches caches;
  std::vector<ScrollHandle> scrolls;                      // bound in the last frame
  std::vector<ScrollHandle> previous_scrolls;             // scratch of the frame
  std::vector<LayoutMemo> memos;                          // by element index, reused
  std::uint32_t layout_frame = 0;                         // counts the frames laid out
  std::vector<Element*> inputs;                           // text input views of the last frame
  std::unordered_map<std::uint64_t, float> free_offsets;  // scroll areas without a handle
  double device_ratio = 1;  // of the device last painted on: image boxes in device pixels

  std::vector<Hitbox> hitboxes;          // paint order, deferred elements last
  std::vector<const Element*> deferred;  // by priority

  Interaction interaction;
  std::optional<Point> pointer;
  std::vector<std::uint64_t> pending_click;  // pressed clickable elements, by id path
  struct ScrollbarDrag {
    ScrollHandle handle;
    float start_y = 0;
    float start_offset = 0;
    float content_per_pixel = 0;
  };
  std::optional<ScrollbarDrag> scrollbar_drag;

  // Front to back, down to the first element whose occlusion is more than `passed`.
  std::vector<const Element*> hit_test(Point point, Occlusion passed = Occlusion::None) const;
};

// What paint and dispatch need from a window.
struct WindowAccess {
  static Window::Impl& impl(Window& w) { return *w.impl_; }
  static void repaint(Window& w) { w.repaint(); }
};

}  // namespace uikit
