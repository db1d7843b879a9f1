#pragma once

// Elements are built fresh every frame in the frame's arena (see cx.hpp) and handed to the
// window by the render function. Builders return the element itself so that calls chain:
//   cx.div().id("toast").flex_row().gap(8).bg(hex(0x0076ff)).child(cx.text("Saved"))
// An element belongs to its frame: never keep a pointer to one past the render.
//
// Elements, their texts and their listeners live in the frame's arena and are dropped when
// the next frame starts, without running destructors; a listener's captures are destroyed then.
// Listeners are plain callables (lambdas), stored in the arena: no heap block per listener.
//
// What listeners capture: every card is rebuilt on every render, so a listener captures what
// costs nothing to copy, never a record by value:
//   - the element's own number (`id`), and a WeakHandle to the view that owns the state, to
//     look the record up when the event comes: [root, id = item.id](...) {...};
//   - or a std::shared_ptr<const Item> the view already holds (one per listed record, made
//     when the record arrives, shared by every listener of the card), never a fresh
//     make_shared or an Item copy per render.
// Drag payloads follow the same rule: one shared payload per record (or one for the whole
// selection per render), handed to on_drag<T>().

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "uikit/actions.hpp"
#include "uikit/arena.hpp"
#include "uikit/drag.hpp"
#include "uikit/events.hpp"
#include "uikit/focus.hpp"
#include "uikit/geometry.hpp"
#include "uikit/id.hpp"
#include "uikit/scroll.hpp"
#include "uikit/style.hpp"
#include "uikit/text_input.hpp"

namespace uikit {

enum class ElementKind : std::uint8_t {
  Div,
  Text,
  Svg,
  Img,
  Input,
  Scrollbar,
  Anchored,
  Deferred,
  Empty
};

// What an element keeps from the elements beneath it. Presses: the presses, clicks and hover
// (a bar the content scrolls under); the wheel still scrolls what is beneath, and a press
// that nothing stopped still moves the focus as a press beneath would.
enum class Occlusion : std::uint8_t { None, Presses, All };

class Cx;
class Element;

namespace detail {
extern Style unstyled;  // shared by the elements without box properties; never written
struct Extras;  // listeners, refinements and rare style, allocated only for elements that have them

using MouseDownFn = FrameFn<void(const MouseDownEvent&, EventCx&)>;
using ClickFn = FrameFn<void(const ClickEvent&, EventCx&)>;
using KeyDownFn = FrameFn<void(const KeyDownEvent&, EventCx&)>;
using ActionFn = FrameFn<void(const Action&, EventCx&)>;
using DropFn = FrameFn<void(const std::shared_ptr<const void>&, EventCx&)>;
using PreviewFn = FrameFn<Element&(Cx&, Point)>;
using FilesFn = FrameFn<std::optional<std::vector<std::filesystem::path>>()>;
using StartedFn = FrameFn<void()>;
using HeightFn = FrameFn<float(float)>;
using BuildFn = FrameFn<Element&(Cx&)>;

// An element's id as the frame keeps it: the name in the arena.
struct FrameId {
  std::string_view name{};
  std::uint64_t number = 0;
  bool has_number = false;
  bool set = false;
};

// Written by the layout, read by painting, hit testing and inspection.
struct LayoutBox {
  std::uint32_t index = 0;    // into the layout's side arrays, in the order elements were made
  std::uint32_t ordinal = 0;  // 1-based place among the parent's children
  bool keyed = false;         // key computed (on first use)
  bool placed = false;  // false below an element that clips everything away (not hit or painted)
  bool pinned = false;  // its subtree holds what must always be placed (overlays, inputs, areas)
  Point position;       // border-box origin relative to the parent's border-box origin
  Size size;            // border box
  Bounds bounds;        // border box in window coordinates, scrolling applied
  Bounds clip;          // what ancestors leave visible, window coordinates
  float content_height = 0;  // scroll areas: the extent of the content below the padding top
  float scroll_y = 0;        // scroll areas: the offset applied to the children
  const ResolvedText* text = nullptr;  // found when first asked for; shared with the parent
                                       // unless this element sets text
  std::uint64_t key = 0;   // identity: hash of the id path (or of the position under it)
  void* shaped = nullptr;  // text runs: the shaping cache's entry for this frame
};
}  // namespace detail

class Element {
 public:
  Element(const Element&) = delete;
  Element& operator=(const Element&) = delete;

  ElementKind kind() const { return kind_; }
  std::optional<ElementId> element_id() const {
    if (!id_.set) return std::nullopt;
    std::string name(id_.name);
    return id_.has_number ? ElementId(std::move(name), id_.number) : ElementId(std::move(name));
  }
  bool has_id() const { return id_.set; }
  Style& style();  // for step functions that change a built element
  const Style& style() const { return *style_; }

  Element* parent() const { return parent_; }
  Element* first_child() const { return first_child_; }
  Element* next_sibling() const { return next_; }

 protected:
  explicit Element(ElementKind kind) : kind_(kind) {}
  ~Element() = default;  // never run: the arena drops elements
  void append_child(Element& child);
  detail::Extras& extras();
  TextStyle& text_style();  // kept with the extras: few elements set text properties
  void set_id(const ElementId& id);
  void pin();  // this element and its ancestors are always placed

  // What every walk reads comes first: a frame's tree is larger than the cache.
  ElementKind kind_;
  Style* style_ = &detail::unstyled;  // the element's own once it has box properties
  Element* parent_ = nullptr;
  Element* first_child_ = nullptr;
  Element* last_child_ = nullptr;
  Element* next_ = nullptr;
  detail::Extras* extras_ = nullptr;  // in the frame's arena
  detail::LayoutBox box_;
  Arena* arena_ = nullptr;
  detail::FrameId id_;

  friend struct ElementAccess;
  friend class Arena;
};

// Text properties, inherited by everything below the element that sets them.
template <typename Self>
class TextStyled : public Element {
 public:
  Self& id(const ElementId& id) {
    this->set_id(id);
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
  Self& text_ellipsis() {  // one line, cut with "…" where it would leave its box
    return text([&](TextStyle& t) { t.overflow = TextOverflow::Ellipsis; });
  }

 protected:
  using Element::Element;
  Self& self() { return static_cast<Self&>(*this); }
  template <typename F>
  Self& text(F&& set) {
    set(this->text_style());
    return self();
  }
};

namespace detail {
void set_shadows(Element& e, Arena& arena, std::span<const BoxShadow> shadows);
}

// Box properties: size, position, flex, spacing, colours.
template <typename Self>
class Styled : public TextStyled<Self> {
 public:
  Self& w(float v) {
    return this->set([&] { this->own_style_.width = uikit::px(v); });
  }
  Self& w_pct(float v) {
    return this->set([&] { this->own_style_.width = percent(v); });
  }
  Self& w_full() { return w_pct(100); }
  Self& h(float v) {
    return this->set([&] { this->own_style_.height = uikit::px(v); });
  }
  Self& h_pct(float v) {
    return this->set([&] { this->own_style_.height = percent(v); });
  }
  Self& h_full() { return h_pct(100); }
  Self& size(float width, float height) { return w(width).h(height); }
  Self& size_full() { return w_full().h_full(); }
  Self& min_w(float v) {
    return this->set([&] { this->own_style_.min_width = v; });
  }
  Self& min_h(float v) {
    return this->set([&] { this->own_style_.min_height = v; });
  }
  Self& max_w(float v) {
    return this->set([&] { this->own_style_.max_width = v; });
  }
  Self& max_h(float v) {
    return this->set([&] { this->own_style_.max_height = v; });
  }
  Self& aspect_ratio(float width_over_height) {
    return this->set([&] { this->own_style_.aspect_ratio = width_over_height; });
  }

  Self& relative() {
    return this->set([&] { this->own_style_.position = Position::InFlow; });
  }
  Self& absolute() {
    return this->set([&] { this->own_style_.position = Position::Absolute; });
  }
  Self& inset(float v) { return top(v).right(v).bottom(v).left(v); }
  Self& top(float v) {
    return this->set([&] { this->own_style_.inset.top = v; });
  }
  Self& right(float v) {
    return this->set([&] { this->own_style_.inset.right = v; });
  }
  Self& bottom(float v) {
    return this->set([&] { this->own_style_.inset.bottom = v; });
  }
  Self& left(float v) {
    return this->set([&] { this->own_style_.inset.left = v; });
  }

  Self& block() {
    return this->set([&] { this->own_style_.display = Display::Block; });
  }
  Self& flex() {
    return this->set([&] { this->own_style_.display = Display::Flex; });
  }
  Self& flex_row() {
    return flex().set([&] { this->own_style_.direction = FlexDirection::Row; });
  }
  Self& flex_col() {
    return flex().set([&] { this->own_style_.direction = FlexDirection::Column; });
  }
  Self& flex_wrap() {
    return this->set([&] { this->own_style_.wrap = true; });
  }
  Self& grow(float factor = 1) {
    return this->set([&] { this->own_style_.grow = factor; });
  }
  Self& shrink(float factor) {
    return this->set([&] { this->own_style_.shrink = factor; });
  }
  Self& shrink0() { return shrink(0); }
  Self& gap(float v) {
    return this->set([&] { this->own_style_.gap = v; });
  }
  Self& items_start() {
    return this->set([&] { this->own_style_.align_items = Align::Start; });
  }
  Self& items_center() {
    return this->set([&] { this->own_style_.align_items = Align::Center; });
  }
  Self& items_end() {
    return this->set([&] { this->own_style_.align_items = Align::End; });
  }
  Self& items_stretch() {
    return this->set([&] { this->own_style_.align_items = Align::Stretch; });
  }
  Self& self_start() {
    return this->set([&] { this->own_style_.align_self = Align::Start; });
  }
  Self& self_center() {
    return this->set([&] { this->own_style_.align_self = Align::Center; });
  }
  Self& self_end() {
    return this->set([&] { this->own_style_.align_self = Align::End; });
  }
  Self& justify_start() {
    return this->set([&] { this->own_style_.justify = Justify::Start; });
  }
  Self& justify_center() {
    return this->set([&] { this->own_style_.justify = Justify::Center; });
  }
  Self& justify_end() {
    return this->set([&] { this->own_style_.justify = Justify::End; });
  }
  Self& justify_between() {
    return this->set([&] { this->own_style_.justify = Justify::SpaceBetween; });
  }

  Self& p(float v) { return px(v).py(v); }
  Self& px(float v) { return pl(v).pr(v); }
  Self& py(float v) { return pt(v).pb(v); }
  Self& pt(float v) {
    return this->set([&] { this->own_style_.padding.top = v; });
  }
  Self& pr(float v) {
    return this->set([&] { this->own_style_.padding.right = v; });
  }
  Self& pb(float v) {
    return this->set([&] { this->own_style_.padding.bottom = v; });
  }
  Self& pl(float v) {
    return this->set([&] { this->own_style_.padding.left = v; });
  }
  Self& m(float v) { return mx(v).my(v); }
  Self& mx(float v) { return ml(v).mr(v); }
  Self& my(float v) { return mt(v).mb(v); }
  Self& mt(float v) {
    return this->set([&] { this->own_style_.margin.top = v; });
  }
  Self& mr(float v) {
    return this->set([&] { this->own_style_.margin.right = v; });
  }
  Self& mb(float v) {
    return this->set([&] { this->own_style_.margin.bottom = v; });
  }
  Self& ml(float v) {
    return this->set([&] { this->own_style_.margin.left = v; });
  }

  Self& bg(Rgba color) {
    return this->set([&] { this->own_style_.background = color; });
  }
  Self& border(float v) { return border_t(v).border_r(v).border_b(v).border_l(v); }
  Self& border_t(float v) {
    return this->set([&] { this->own_style_.border.top = v; });
  }
  Self& border_r(float v) {
    return this->set([&] { this->own_style_.border.right = v; });
  }
  Self& border_b(float v) {
    return this->set([&] { this->own_style_.border.bottom = v; });
  }
  Self& border_l(float v) {
    return this->set([&] { this->own_style_.border.left = v; });
  }
  Self& border_color(Rgba color) {
    return this->set([&] { this->own_style_.border_color = color; });
  }
  Self& rounded(float r) { return rounded_corners({r, r, r, r}); }
  Self& rounded_corners(Corners<float> radii) {
    return this->set([&] { this->own_style_.radius = radii; });
  }
  Self& shadow(std::span<const BoxShadow> shadows) {  // copied into the frame
    this->set_shadows(shadows);
    return this->self();
  }
  Self& shadow(std::initializer_list<BoxShadow> shadows) {
    this->set_shadows(std::span<const BoxShadow>(shadows.begin(), shadows.size()));
    return this->self();
  }
  Self& opacity(float v) {
    return this->set([&] { this->own_style_.opacity = v; });
  }
  Self& overflow_hidden() {
    return this->set(
        [&] { this->own_style_.overflow_x = this->own_style_.overflow_y = Overflow::Hidden; });
  }
  Self& overflow_y_scroll() {
    return this->set([&] {
      this->own_style_.overflow_x = Overflow::Hidden;
      this->own_style_.overflow_y = Overflow::Scroll;
    });
  }

 protected:
  explicit Styled(ElementKind kind) : TextStyled<Self>(kind) { this->style_ = &own_style_; }
  void set_shadows(std::span<const BoxShadow> shadows) {
    detail::set_shadows(*this, *this->arena_, shadows);
  }
  template <typename F>
  Self& set(F&& change) {
    change();
    return this->self();
  }
  Style own_style_;
};

// A container: block by default; children are drawn in order, later ones above.
class Div : public Styled<Div> {
 public:
  Div& group(std::string_view name);              // a hover group: group_hover(name, ...) applies
  Div& key_context(std::string_view name);        // while any element of the group is hovered
  Div& track_focus(const FocusHandle& handle);    // a left press that bubbles here focuses it
  Div& occlude(Occlusion what = Occlusion::All);  // takes the mouse: nothing beneath is hit
  Div& track_scroll(const ScrollHandle& handle);  // with overflow_y_scroll()

  Div& hover(Refinement refinement);   // attaching a slot again replaces it
  Div& active(Refinement refinement);  // while pressed
  Div& group_hover(std::string_view group, Refinement refinement);

  // Listeners are callables: F(const MouseDownEvent&, EventCx&) and so on. See the top of
  // this file for what they should capture.
  template <typename F>
  Div& on_mouse_down(MouseButton button, F&& listener) {  // bubble phase
    static_assert(std::is_invocable_v<F&, const MouseDownEvent&, EventCx&>,
                  "a mouse-down listener takes (const MouseDownEvent&, EventCx&)");
    return add_mouse_down(button,
                          fn<void(const MouseDownEvent&, EventCx&)>(std::forward<F>(listener)));
  }
  template <typename F>
  Div& on_mouse_down_out(F&& listener) {  // capture phase, any button, outside
    static_assert(std::is_invocable_v<F&, const MouseDownEvent&, EventCx&>,
                  "a mouse-down listener takes (const MouseDownEvent&, EventCx&)");
    return add_mouse_down_out(fn<void(const MouseDownEvent&, EventCx&)>(std::forward<F>(listener)));
  }
  template <typename F>
  Div& on_click(F&& listener) {  // left press and release on this element
    static_assert(std::is_invocable_v<F&, const ClickEvent&, EventCx&>,
                  "a click listener takes (const ClickEvent&, EventCx&)");
    return add_click(fn<void(const ClickEvent&, EventCx&)>(std::forward<F>(listener)));
  }
  template <typename F>
  Div& on_key_down(F&& listener) {  // bubbles from the focused element
    static_assert(std::is_invocable_v<F&, const KeyDownEvent&, EventCx&>,
                  "a key-down listener takes (const KeyDownEvent&, EventCx&)");
    return add_key_down(fn<void(const KeyDownEvent&, EventCx&)>(std::forward<F>(listener)));
  }

  // A drag source: the payload travels to drop targets of its type; preview(cx, offset) is
  // built once when the drag starts (see drag.hpp). The preview builder and the drag-out
  // files must be copyable: a drag in progress keeps copies past the frame.
  template <typename T, typename F>
  Div& on_drag(std::shared_ptr<const T> payload, F&& preview) {
    static_assert(std::is_invocable_r_v<Element&, F&, Cx&, Point>,
                  "a drag preview takes (Cx&, Point pointer_offset) and returns an Element&");
    return add_drag_source(drag_type<T>(), std::shared_ptr<const void>(std::move(payload)),
                           fn<Element&(Cx&, Point)>(std::forward<F>(preview)));
  }
  // The element's height, asked at layout for the width it is given there: a stand-in for
  // content the frame does not build (a long list's rows out of sight) takes the height that
  // content would have. A definite height: children do not change it, nor does stretching.
  template <typename F>
  Div& height_for_width(F&& height) {
    static_assert(std::is_invocable_r_v<float, F&, float>, "a height takes the width (float)");
    return add_height_for_width(fn<float(float)>(std::forward<F>(height)));
  }
  template <typename F>
  Div& on_drag_start(F&& started) {  // once, as the drag starts, before its preview is built
    static_assert(std::is_invocable_v<F&>, "a drag-start listener takes nothing");
    return add_drag_started(fn<void()>(std::forward<F>(started)));
  }
  template <typename F>
  Div& drag_out_files(F&& files) {  // the files a drag out of the window carries
    static_assert(
        std::is_invocable_r_v<std::optional<std::vector<std::filesystem::path>>, F&>,
        "drag-out files: a callable returning std::optional<std::vector<std::filesystem::path>>");
    return add_drag_files(
        fn<std::optional<std::vector<std::filesystem::path>>()>(std::forward<F>(files)));
  }
  template <typename T, typename F>
  Div& on_drop(F&& handler) {  // F: void(const T&, EventCx&)
    return add_drop_target(drag_type<T>(),
                           fn<void(const std::shared_ptr<const void>&, EventCx&)>(
                               [handler = std::forward<F>(handler)](
                                   const std::shared_ptr<const void>& payload, EventCx& e) {
                                 handler(*static_cast<const T*>(payload.get()), e);
                               }));
  }
  template <typename T>
  Div& drag_over(Refinement refinement) {  // while a drag of T is over this element
    return add_drag_over(drag_type<T>(), refinement);
  }
  template <typename A, typename F>
  Div& on_action(F&& listener) {  // F: void(const A&, EventCx&); bubbles from the focus
    return add_action_listener(
        A::static_type(), fn<void(const Action&, EventCx&)>(
                              [listener = std::forward<F>(listener)](const Action& a, EventCx& e) {
                                listener(static_cast<const A&>(a), e);
                              }));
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
  template <typename Signature, typename F>
  detail::FrameFn<Signature> fn(F&& f) {
    return arena_->function<Signature>(std::forward<F>(f));
  }
  Div& add_mouse_down(MouseButton button, detail::MouseDownFn listener);
  Div& add_mouse_down_out(detail::MouseDownFn listener);
  Div& add_click(detail::ClickFn listener);
  Div& add_key_down(detail::KeyDownFn listener);
  Div& add_action_listener(ActionType type, detail::ActionFn listener);
  Div& add_drag_source(DragType type, std::shared_ptr<const void> payload,
                       detail::PreviewFn preview);
  Div& add_drag_files(detail::FilesFn files);
  Div& add_drag_started(detail::StartedFn started);
  Div& add_height_for_width(detail::HeightFn height);
  Div& add_drop_target(DragType type, detail::DropFn drop);
  Div& add_drag_over(DragType type, Refinement refinement);
  friend class Arena;
};

class Text : public TextStyled<Text> {
 public:
  std::string_view content() const { return content_; }  // kept in the frame's arena
  std::span<const TextSpan> spans() const { return spans_; }  // kept in the frame's arena

 private:
  explicit Text(std::string_view content, std::span<const TextSpan> spans = {})
      : TextStyled(ElementKind::Text), content_(content), spans_(spans) {}
  std::string_view content_;
  std::span<const TextSpan> spans_;
  friend class Arena;
};

// An embedded SVG drawn at exactly its width x height.
class Svg : public Styled<Svg> {
 public:
  std::string_view path() const { return path_; }

 private:
  explicit Svg(std::string_view path) : Styled(ElementKind::Svg), path_(path) {}
  std::string_view path_;
  friend class Arena;
};

// A bitmap: a URI names a remote image, any other text an embedded asset. While a remote image
// loads, the loading builder's element stands in its place; when it failed, the fallback's.
class Img : public Styled<Img> {
 public:
  std::string_view source() const { return source_; }
  Img& fit(ObjectFit fit) {
    own_style_.object_fit = fit;
    return *this;
  }
  template <typename F>
  Img& with_loading(F&& build) {  // F: Element&(Cx&), called at layout time
    loading_ = arena_->function<Element&(Cx&)>(std::forward<F>(build));
    return *this;
  }
  template <typename F>
  Img& with_fallback(F&& build) {
    fallback_ = arena_->function<Element&(Cx&)>(std::forward<F>(build));
    return *this;
  }
  // The one image a view shows on its own: fetched ahead of the ordinary ones.
  Img& urgent() {
    urgent_ = true;
    return *this;
  }
  const detail::BuildFn& loading() const { return loading_; }
  const detail::BuildFn& fallback() const { return fallback_; }
  bool is_urgent() const { return urgent_; }

 private:
  explicit Img(std::string_view source) : Styled(ElementKind::Img), source_(source) {}
  std::string_view source_;
  detail::BuildFn loading_;
  detail::BuildFn fallback_;
  bool urgent_ = false;
  Img* next_made_ = nullptr;  // the frame's images in the order they were made
  friend class Arena;
  friend class Cx;
  friend struct ElementAccess;
};

// Where a text input is drawn: as wide as its parent's content, one line high.
class InputView : public Styled<InputView> {
 public:
  const TextInput& input() const { return *input_; }

 private:
  explicit InputView(const TextInput& input) : Styled(ElementKind::Input), input_(&input) {
    box_.pinned = true;
  }
  const TextInput* input_;  // a copy kept in the frame's arena
  friend class Arena;
};

// The kit's vertical scrollbar: a child of the scroll area, kept in its viewport.
class Scrollbar : public Element {
 public:
  Scrollbar& id(const ElementId& id) {
    set_id(id);
    return *this;
  }
  const ScrollHandle& handle() const { return *handle_; }

 private:
  explicit Scrollbar(const ScrollHandle& handle)
      : Element(ElementKind::Scrollbar), handle_(&handle) {}
  const ScrollHandle* handle_;  // a copy kept in the frame's arena
  friend class Arena;
};

enum class AnchorCorner : std::uint8_t { TopLeft, TopRight, BottomLeft, BottomRight };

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
  Anchored() : Element(ElementKind::Anchored) { box_.pinned = true; }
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
    box_.pinned = true;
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
