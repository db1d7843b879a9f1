#pragma once

// Elements are built fresh every frame in the frame's arena (see cx.hpp) and handed to the
// window by the render function. Builders return the element itself so that calls chain:
//   cx.div().id("toast").flex_row().gap(8).bg(hex(0x0076ff)).child(cx.text("Saved"))
// An element belongs to its frame: never keep a pointer to one past the render.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "uikit/actions.hpp"
#include "uikit/drag.hpp"
#include "uikit/events.hpp"
#include "uikit/focus.hpp"
#include "uikit/geometry.hpp"
#include "uikit/id.hpp"
#include "uikit/scroll.hpp"
#include "uikit/style.hpp"
#include "uikit/text_input.hpp"

namespace uikit {

enum class ElementKind { Div, Text, Svg, Img, Input, Scrollbar, Anchored, Deferred, Empty };

namespace detail {
struct Extras;  // listeners and interaction data, allocated only for elements that have them

// Written by the layout, read by painting, hit testing and inspection.
struct LayoutBox {
  Point position;            // border-box origin relative to the parent's border-box origin
  Size size;                 // border box
  Bounds bounds;             // border box in window coordinates, scrolling applied
  Bounds clip;               // what ancestors leave visible, window coordinates
  float content_height = 0;  // scroll areas: the extent of the content below the padding top
  const ResolvedText* text = nullptr;  // shared with the parent unless this element sets text
  std::uint64_t key = 0;  // identity: hash of the id path (or of the position under it)
  // Memo of the last layout call within this frame.
  float memo_width = -1;
  std::optional<float> memo_height;
  float memo_result = 0;
  std::optional<float> min_content, max_content;  // border-box widths
};
}  // namespace detail

class Element {
 public:
  virtual ~Element();
  Element(const Element&) = delete;
  Element& operator=(const Element&) = delete;

  ElementKind kind() const { return kind_; }
  const std::optional<ElementId>& element_id() const { return id_; }
  Style& style() { return style_; }  // for step functions that change a built element
  const Style& style() const { return style_; }

  Element* parent() const { return parent_; }
  Element* first_child() const { return first_child_; }
  Element* next_sibling() const { return next_; }

 protected:
  explicit Element(ElementKind kind);
  void append_child(Element& child);
  detail::Extras& extras();

  ElementKind kind_;
  std::optional<ElementId> id_;
  Style style_;
  Element* parent_ = nullptr;
  Element* first_child_ = nullptr;
  Element* last_child_ = nullptr;
  Element* next_ = nullptr;
  detail::Extras* extras_ = nullptr;  // in the frame's arena
  class Arena* arena_ = nullptr;
  detail::LayoutBox box_;

  friend struct ElementAccess;
  friend class Arena;
};

// Text properties, inherited by everything below the element that sets them.
template <typename Self>
class TextStyled : public Element {
 public:
  Self& id(ElementId id) {
    id_ = std::move(id);
    return self();
  }
  Self& font_family(std::string_view family) {
    return text([&](TextStyle& t) { t.family = intern_family(family); });
  }
  Self& text_size(float size) {
    return text([&](TextStyle& t) { t.size = size; });
  }
  Self& font_weight(int weight) {
    return text([&](TextStyle& t) { t.weight = weight; });
  }
  Self& text_color(Rgba color) {
    return text([&](TextStyle& t) { t.color = color; });
  }
  Self& line_height(float factor) {  // relative to the text size, inherited as the factor
    return text([&](TextStyle& t) {
      t.line_height = LineHeight{LineHeight::Unit::Relative, factor};
    });
  }
  Self& line_height_px(float pixels) {
    return text([&](TextStyle& t) { t.line_height = LineHeight{LineHeight::Unit::Px, pixels}; });
  }
  Self& text_center() {
    return text([&](TextStyle& t) { t.align = TextAlign::Center; });
  }

 protected:
  using Element::Element;
  Self& self() { return static_cast<Self&>(*this); }
  template <typename F>
  Self& text(F&& set) {
    set(style_.text);
    return self();
  }
};

// Box properties: size, position, flex, spacing, colours.
template <typename Self>
class Styled : public TextStyled<Self> {
 public:
  Self& w(float v) {
    return this->set([&] { this->style_.width = uikit::px(v); });
  }
  Self& w_pct(float v) {
    return this->set([&] { this->style_.width = percent(v); });
  }
  Self& w_full() { return w_pct(100); }
  Self& h(float v) {
    return this->set([&] { this->style_.height = uikit::px(v); });
  }
  Self& h_pct(float v) {
    return this->set([&] { this->style_.height = percent(v); });
  }
  Self& h_full() { return h_pct(100); }
  Self& size(float width, float height) { return w(width).h(height); }
  Self& size_full() { return w_full().h_full(); }
  Self& min_w(float v) {
    return this->set([&] { this->style_.min_width = v; });
  }
  Self& min_h(float v) {
    return this->set([&] { this->style_.min_height = v; });
  }
  Self& max_w(float v) {
    return this->set([&] { this->style_.max_width = v; });
  }
  Self& max_h(float v) {
    return this->set([&] { this->style_.max_height = v; });
  }
  Self& aspect_ratio(float width_over_height) {
    return this->set([&] { this->style_.aspect_ratio = width_over_height; });
  }

  Self& relative() {
    return this->set([&] { this->style_.position = Position::InFlow; });
  }
  Self& absolute() {
    return this->set([&] { this->style_.position = Position::Absolute; });
  }
  Self& inset(float v) { return top(v).right(v).bottom(v).left(v); }
  Self& top(float v) {
    return this->set([&] { this->style_.inset.top = v; });
  }
  Self& right(float v) {
    return this->set([&] { this->style_.inset.right = v; });
  }
  Self& bottom(float v) {
    return this->set([&] { this->style_.inset.bottom = v; });
  }
  Self& left(float v) {
    return this->set([&] { this->style_.inset.left = v; });
  }

  Self& block() {
    return this->set([&] { this->style_.display = Display::Block; });
  }
  Self& flex() {
    return this->set([&] { this->style_.display = Display::Flex; });
  }
  Self& flex_row() {
    return flex().set([&] { this->style_.direction = FlexDirection::Row; });
  }
  Self& flex_col() {
    return flex().set([&] { this->style_.direction = FlexDirection::Column; });
  }
  Self& flex_wrap() {
    return this->set([&] { this->style_.wrap = true; });
  }
  Self& grow(float factor = 1) {
    return this->set([&] { this->style_.grow = factor; });
  }
  Self& shrink(float factor) {
    return this->set([&] { this->style_.shrink = factor; });
  }
  Self& shrink0() { return shrink(0); }
  Self& gap(float v) {
    return this->set([&] { this->style_.gap = v; });
  }
  Self& items_start() {
    return this->set([&] { this->style_.align_items = Align::Start; });
  }
  Self& items_center() {
    return this->set([&] { this->style_.align_items = Align::Center; });
  }
  Self& items_end() {
    return this->set([&] { this->style_.align_items = Align::End; });
  }
  Self& items_stretch() {
    return this->set([&] { this->style_.align_items = Align::Stretch; });
  }
  Self& self_start() {
    return this->set([&] { this->style_.align_self = Align::Start; });
  }
  Self& self_center() {
    return this->set([&] { this->style_.align_self = Align::Center; });
  }
  Self& self_end() {
    return this->set([&] { this->style_.align_self = Align::End; });
  }
  Self& justify_start() {
    return this->set([&] { this->style_.justify = Justify::Start; });
  }
  Self& justify_center() {
    return this->set([&] { this->style_.justify = Justify::Center; });
  }
  Self& justify_end() {
    return this->set([&] { this->style_.justify = Justify::End; });
  }
  Self& justify_between() {
    return this->set([&] { this->style_.justify = Justify::SpaceBetween; });
  }

  Self& p(float v) { return px(v).py(v); }
  Self& px(float v) { return pl(v).pr(v); }
  Self& py(float v) { return pt(v).pb(v); }
  Self& pt(float v) {
    return this->set([&] { this->style_.padding.top = v; });
  }
  Self& pr(float v) {
    return this->set([&] { this->style_.padding.right = v; });
  }
  Self& pb(float v) {
    return this->set([&] { this->style_.padding.bottom = v; });
  }
  Self& pl(float v) {
    return this->set([&] { this->style_.padding.left = v; });
  }
  Self& m(float v) { return mx(v).my(v); }
  Self& mx(float v) { return ml(v).mr(v); }
  Self& my(float v) { return mt(v).mb(v); }
  Self& mt(float v) {
    return this->set([&] { this->style_.margin.top = v; });
  }
  Self& mr(float v) {
    return this->set([&] { this->style_.margin.right = v; });
  }
  Self& mb(float v) {
    return this->set([&] { this->style_.margin.bottom = v; });
  }
  Self& ml(float v) {
    return this->set([&] { this->style_.margin.left = v; });
  }

  Self& bg(Rgba color) {
    return this->set([&] { this->style_.background = color; });
  }
  Self& border(float v) { return border_t(v).border_r(v).border_b(v).border_l(v); }
  Self& border_t(float v) {
    return this->set([&] { this->style_.border.top = v; });
  }
  Self& border_r(float v) {
    return this->set([&] { this->style_.border.right = v; });
  }
  Self& border_b(float v) {
    return this->set([&] { this->style_.border.bottom = v; });
  }
  Self& border_l(float v) {
    return this->set([&] { this->style_.border.left = v; });
  }
  Self& border_color(Rgba color) {
    return this->set([&] { this->style_.border_color = color; });
  }
  Self& rounded(float r) { return rounded_corners({r, r, r, r}); }
  Self& rounded_corners(Corners<float> radii) {
    return this->set([&] { this->style_.radius = radii; });
  }
  Self& shadow(std::vector<BoxShadow> shadows) {
    return this->set([&] { this->style_.shadows = std::move(shadows); });
  }
  Self& opacity(float v) {
    return this->set([&] { this->style_.opacity = v; });
  }
  Self& overflow_hidden() {
    return this->set([&] { this->style_.overflow_x = this->style_.overflow_y = Overflow::Hidden; });
  }
  Self& overflow_y_scroll() {
    return this->set([&] {
      this->style_.overflow_x = Overflow::Hidden;
      this->style_.overflow_y = Overflow::Scroll;
    });
  }

 protected:
  using TextStyled<Self>::TextStyled;
  template <typename F>
  Self& set(F&& change) {
    change();
    return this->self();
  }
};

// A container: block by default; children are drawn in order, later ones above.
class Div : public Styled<Div> {
 public:
  Div& group(std::string name);            // a hover group: group_hover(name, ...) applies
  Div& key_context(std::string name);      // while any element of the group is hovered
  Div& track_focus(FocusHandle handle);    // a left press that bubbles here focuses it
  Div& occlude();                          // takes the mouse: nothing beneath is hit
  Div& track_scroll(ScrollHandle handle);  // with overflow_y_scroll()

  Div& hover(Refinement refinement);   // attaching a slot again replaces it
  Div& active(Refinement refinement);  // while pressed
  Div& group_hover(std::string group, Refinement refinement);

  Div& on_mouse_down(MouseButton button, MouseDownListener listener);  // bubble phase
  Div& on_mouse_down_out(MouseDownListener listener);  // capture phase, any button, outside
  Div& on_click(ClickListener listener);               // left press and release on this element
  Div& on_key_down(KeyDownListener listener);          // bubbles from the focused element

  // A drag source: the payload travels to drop targets of its type; preview(cx, offset) is
  // built once when the drag starts (see drag.hpp).
  template <typename T>
  Div& on_drag(std::shared_ptr<const T> payload, DragPreview preview) {
    return add_drag_source(DragSource{drag_type<T>(), std::move(payload), std::move(preview), {}});
  }
  Div& drag_out_files(DragFiles files);  // the files a drag out of the window carries
  template <typename T, typename F>
  Div& on_drop(F&& handler) {  // F: void(const T&, EventCx&)
    return add_drop_target(
        DropTarget{drag_type<T>(), [handler = std::forward<F>(handler)](
                                       const std::shared_ptr<const void>& payload, EventCx& e) {
                     handler(*static_cast<const T*>(payload.get()), e);
                   }});
  }
  template <typename T>
  Div& drag_over(Refinement refinement) {  // while a drag of T is over this element
    return add_drag_over(drag_type<T>(), refinement);
  }
  template <typename A, typename F>
  Div& on_action(F&& listener) {  // F: void(const A&, EventCx&); bubbles from the focus
    return add_action_listener(A::static_type(),
                               [listener = std::forward<F>(listener)](const Action& a, EventCx& e) {
                                 listener(static_cast<const A&>(a), e);
                               });
  }

  Div& child(Element& child) {
    append_child(child);
    return *this;
  }
  Div& child(Element* child) {  // a null child is skipped, for children shown conditionally
    if (child) append_child(*child);
    return *this;
  }

 private:
  Div() : Styled(ElementKind::Div) {}
  Div& add_action_listener(ActionType type, ActionListener listener);
  Div& add_drag_source(DragSource source);
  Div& add_drop_target(DropTarget target);
  Div& add_drag_over(DragType type, Refinement refinement);
  friend class Arena;
};

class Text : public TextStyled<Text> {
 public:
  const std::string& content() const { return content_; }

 private:
  explicit Text(std::string content)
      : TextStyled(ElementKind::Text), content_(std::move(content)) {}
  std::string content_;
  friend class Arena;
};

// An embedded SVG drawn at exactly its width x height.
class Svg : public Styled<Svg> {
 public:
  const std::string& path() const { return path_; }

 private:
  explicit Svg(std::string path) : Styled(ElementKind::Svg), path_(std::move(path)) {}
  std::string path_;
  friend class Arena;
};

class Cx;
using ElementBuilder = std::function<Element&(Cx&)>;

// A bitmap: a URI names a remote image, any other text an embedded asset. While a remote image
// loads, the loading builder's element stands in its place; when it failed, the fallback's.
class Img : public Styled<Img> {
 public:
  const std::string& source() const { return source_; }
  Img& fit(ObjectFit fit) {
    style_.object_fit = fit;
    return *this;
  }
  Img& with_loading(ElementBuilder build) {
    loading_ = std::move(build);
    return *this;
  }
  Img& with_fallback(ElementBuilder build) {
    fallback_ = std::move(build);
    return *this;
  }
  const ElementBuilder& loading() const { return loading_; }
  const ElementBuilder& fallback() const { return fallback_; }

 private:
  explicit Img(std::string source) : Styled(ElementKind::Img), source_(std::move(source)) {}
  std::string source_;
  ElementBuilder loading_;
  ElementBuilder fallback_;
  friend class Arena;
};

// Where a text input is drawn: as wide as its parent's content, one line high.
class InputView : public Styled<InputView> {
 public:
  const TextInput& input() const { return input_; }

 private:
  explicit InputView(TextInput input) : Styled(ElementKind::Input), input_(std::move(input)) {}
  TextInput input_;
  friend class Arena;
};

// The kit's vertical scrollbar: a child of the scroll area, kept in its viewport.
class Scrollbar : public Element {
 public:
  Scrollbar& id(ElementId id) {
    id_ = std::move(id);
    return *this;
  }
  const ScrollHandle& handle() const { return handle_; }

 private:
  explicit Scrollbar(ScrollHandle handle) : Element(ElementKind::Scrollbar), handle_(handle) {}
  ScrollHandle handle_;
  friend class Arena;
};

enum class AnchorCorner { TopLeft, TopRight, BottomLeft, BottomRight };

// Placed in window coordinates at its host's top-left corner plus an offset; takes no room
// in its parent. With switch_anchor() a corner flips on an axis where the element would leave
// the window and the flipped place fits.
class Anchored : public Element {
 public:
  Anchored& corner(AnchorCorner corner) {
    corner_ = corner;
    return *this;
  }
  Anchored& offset(Point offset) {
    offset_ = offset;
    return *this;
  }
  Anchored& switch_anchor() {
    switch_anchor_ = true;
    return *this;
  }
  Anchored& child(Element& child) {
    append_child(child);
    return *this;
  }
  AnchorCorner anchor_corner() const { return corner_; }
  Point anchor_offset() const { return offset_; }
  bool switches_anchor() const { return switch_anchor_; }

 private:
  Anchored() : Element(ElementKind::Anchored) {}
  AnchorCorner corner_ = AnchorCorner::TopLeft;
  Point offset_;
  bool switch_anchor_ = false;
  friend class Arena;
};

// Lays its child out in place but draws and hit-tests it after every other element.
class Deferred : public Element {
 public:
  int priority() const { return priority_; }

 private:
  Deferred(Element& child, int priority) : Element(ElementKind::Deferred), priority_(priority) {
    append_child(child);
  }
  int priority_;
  friend class Arena;
};

class Empty : public Element {
 private:
  Empty() : Element(ElementKind::Empty) {}
  friend class Arena;
};

}  // namespace uikit
