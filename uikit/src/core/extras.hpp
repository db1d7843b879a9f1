#pragma once

// What only some elements carry: interaction identity, refinements, rare style, listeners.
// Everything here lives in the frame's arena and needs no destructor.

#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "uikit/element.hpp"

namespace uikit::detail {

// Listeners of one kind in the order they were added; `tag` is the button or action type.
template <typename Fn>
struct Listener {
  Listener* next = nullptr;
  const void* tag = nullptr;
  Fn fn{};
};

template <typename Fn>
struct Listeners {
  Listener<Fn>* first = nullptr;
  Listener<Fn>* last = nullptr;
  bool empty() const { return first == nullptr; }
  void add(Arena& arena, const void* tag, Fn fn) {
    auto& node = arena.make_plain(Listener<Fn>{nullptr, tag, fn});
    (last ? last->next : first) = &node;
    last = &node;
  }
  template <typename F>
  void each(F&& visit) const {
    for (const Listener<Fn>* l = first; l; l = l->next) visit(l->tag, l->fn);
  }
};

const void* mouse_button_tag(MouseButton button);  // the tag of mouse-down listeners

struct FrameDragSource {
  DragType type = nullptr;
  const std::shared_ptr<const void>* payload = nullptr;  // kept in the arena
  PreviewFn preview{};
  FilesFn files{};
  StartedFn started{};
  DragSource to_source() const {  // what outlives the frame
    return DragSource{type, payload ? *payload : nullptr, preview.to_function(),
                      files.to_function(), started.to_function()};
  }
};

struct Extras {
  std::optional<std::string_view> group;
  std::optional<std::string_view> key_context;
  const FocusHandle* focus = nullptr;    // kept in the arena
  const ScrollHandle* scroll = nullptr;  // kept in the arena
  Occlusion occlude = Occlusion::None;
  bool sets_text = false;

  // Each in the arena, made when set: most elements with extras set only one or two.
  const Refinement* hover = nullptr;
  const Refinement* active = nullptr;
  const std::pair<std::string_view, Refinement>* group_hover = nullptr;

  TextStyle* text = nullptr;  // with sets_text
  std::span<const BoxShadow> shadows;

  Listeners<MouseDownFn> mouse_down;
  Listeners<MouseDownFn> mouse_down_out;
  Listeners<ClickFn> click;
  Listeners<KeyDownFn> key_down;
  Listeners<ActionFn> actions;

  FrameDragSource* drag = nullptr;
  HeightFn height_for_width{};
  Listeners<DropFn> drops;
  const std::pair<DragType, Refinement>* drag_over = nullptr;
};
static_assert(std::is_trivially_destructible_v<Extras>);

}  // namespace uikit::detail
