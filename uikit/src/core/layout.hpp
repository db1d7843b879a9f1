#pragma once

// The layout of one frame: block, flex and absolute placement of a fresh element tree.
// Sizes are border-box throughout. layout() gives an element its width (and its height when
// the parent fixes it), lays its children out relative to it and returns its height; place()
// then turns the relative positions into window coordinates, applying scrolling and clips.

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/access.hpp"
#include "core/text.hpp"
#include "uikit/cx.hpp"
#include "uikit/element.hpp"

namespace uikit {

class Window;

class Layout {
 public:
  Layout(TextShaper& shaper, Window& window, Arena& arena)
      : shaper_(shaper), window_(window), arena_(arena) {}
  void run(Element& root, Size viewport);

  float layout(Element& e, float width, std::optional<float> height);
  float min_content(Element& e);  // border-box widths of the content, unwrapped and most wrapped
  float max_content(Element& e);
  float content_min_width(Element& e);  // min_content ignoring the element's own width

  std::vector<ScrollHandle> scroll_handles;  // the areas bound to handles in this frame
  std::unordered_map<std::uint64_t, float>* free_offsets = nullptr;  // areas without a handle

 private:
  void resolve(Element& e, const ResolvedText* inherited, std::uint64_t scope,
               std::uint64_t index_key);
  float content_height(Element& e, float content_width, std::optional<float> content_h);
  float layout_block(Element& e, float content_width, std::optional<float> content_h);
  float layout_flex(Element& e, float content_width, std::optional<float> content_h);
  void layout_out_of_flow(Element& e);
  void layout_absolute(Element& parent, Element& child);
  float intrinsic(Element& e, bool max, bool content_only);
  void place(Element& e, Point parent_origin, Bounds clip);
  void place_anchored(Element& anchored, Bounds clip);

  TextShaper& shaper_;
  Window& window_;
  Arena& arena_;
  Size viewport_;
};

// Shared by the layout files.
namespace layout_util {
inline float horizontal(const Edges<float>& e) { return e.left + e.right; }
inline float vertical(const Edges<float>& e) { return e.top + e.bottom; }
inline float frame_x(const Style& s) { return horizontal(s.padding) + horizontal(s.border); }
inline float frame_y(const Style& s) { return vertical(s.padding) + vertical(s.border); }
float clamp_width(const Style& s, float width);
float clamp_height(const Style& s, float height);
// px, or a percentage of a definite base; nullopt for auto (or a percentage of nothing).
inline std::optional<float> resolve_length(Length length, std::optional<float> base) {
  if (length.unit == Length::Unit::Px) return length.value;
  if (length.unit == Length::Unit::Percent && base) return *base * length.value / 100.f;
  return std::nullopt;
}
// The height a parent fixes before layout: px, % of a definite height, or the aspect ratio.
std::optional<float> definite_height(const Element& e, float width, std::optional<float> base);
}  // namespace layout_util

}  // namespace uikit
