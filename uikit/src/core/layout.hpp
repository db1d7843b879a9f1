#pragma once

// The layout of one frame: block, flex and absolute placement of a fresh element tree.
// Sizes are border-box throughout. layout() gives an element its width (and its height when
// the parent fixes it), lays its children out relative to it and returns its height; place()
// then turns the relative positions into window coordinates, applying scrolling and clips,
// and collects the hitboxes in paint order. What an element clips away entirely is laid out
// (scroll heights need it) but not placed: it is neither hit nor painted.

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

struct Hitbox {
  const Element* element = nullptr;
  Bounds visible;  // bounds within the clips of the ancestors
  Occlusion occludes = Occlusion::None;
};

// What a layout call remembers within the frame, beside the tree (indexed by element).
struct LayoutMemo {
  std::uint32_t frame = 0;  // the frame that wrote it
  float width = -1;
  std::optional<float> height;
  float result = 0;
  std::optional<float> min_content, max_content;  // border-box widths
  bool pending = false;  // a fixed-size box whose children wait until it is placed
};

// What a frame's layout hands back; the vectors are the window's, reused from frame to frame.
struct LayoutOutput {
  std::vector<LayoutMemo>* memos = nullptr;
  std::uint32_t frame = 0;                              // tells this frame's memos from older ones
  std::vector<ScrollHandle>* scroll_handles = nullptr;  // the areas bound to handles
  std::vector<Hitbox>* hitboxes = nullptr;              // paint order, deferred elements last
  std::vector<const Element*>* deferred = nullptr;      // by priority
  std::vector<Element*>* inputs = nullptr;              // text input views, in tree order
  std::unordered_map<std::uint64_t, float>* free_offsets = nullptr;  // areas without a handle
};

class Layout {
 public:
  Layout(TextShaper& shaper, Window& window, Arena& arena, const LayoutOutput& out)
      : shaper_(shaper), window_(window), arena_(arena), out_(out) {}
  void run(Element& root, Size viewport);  // resolve, lay out, place

  float layout(Element& e, float width, std::optional<float> height);
  float min_content(Element& e);  // border-box widths of the content, unwrapped and most wrapped
  float max_content(Element& e);
  float content_min_width(Element& e);  // min_content ignoring the element's own width

  // Where an element's children are clipped to (window coordinates), once it is placed.
  static Bounds child_clip(const Element& e);

  // Lays out the children a fixed-size box left for later (see layout()). Placing does it
  // for what is seen; inspection for what it asks about.
  void finish(Element& e);
  void set_viewport(Size viewport) { viewport_ = viewport; }

 private:
  LayoutMemo& memo(const Element& e) {  // what an earlier frame left is cleared on first use
    LayoutMemo& m = (*out_.memos)[box(e).index];
    if (m.frame != out_.frame) {
      m = LayoutMemo{};
      m.frame = out_.frame;
    }
    return m;
  }
  void collect_inputs(Element& e);
  // out_of_flow: set when a child is laid out apart (absolute, anchored, a scrollbar).
  float content_height(Element& e, float content_width, std::optional<float> content_h,
                       bool& out_of_flow);
  float layout_block(Element& e, float content_width, std::optional<float> content_h,
                     bool& out_of_flow);
  float layout_flex(Element& e, float content_width, std::optional<float> content_h,
                    bool& out_of_flow);
  void prefetch_for_layout(const Element& e) const;
  void layout_out_of_flow(Element& e);
  void layout_absolute(Element& parent, Element& child);
  float intrinsic(Element& e, bool max, bool content_only);
  void place(Element& e, Point parent_origin, Bounds clip);
  void place_children(Element& e);
  void place_anchored(Element& anchored, Bounds clip);
  bool settles_at(const Element& e, const LayoutMemo& m, std::optional<float> height) const;
  bool defers(const Element& e) const;
  TextShaper::Run& run(Element& text);

  TextShaper& shaper_;
  Window& window_;
  Arena& arena_;
  LayoutOutput out_;
  Size viewport_;
  bool defer_ = true;  // deferred elements wait for the end of the pass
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
// The height an element asks for its width (Div::height_for_width), clamped; none without one.
std::optional<float> height_for_width(const Element& e, float width);
// The height a parent fixes before layout: px, % of a definite height, the height for the
// width, or the aspect ratio.
std::optional<float> definite_height(const Element& e, float width, std::optional<float> base);
}  // namespace layout_util

}  // namespace uikit
