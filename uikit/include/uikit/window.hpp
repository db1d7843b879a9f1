#pragma once

// A window's element tree and its frame pipeline, without any native window: the render
// function builds the tree, the layout places it at the viewport size, and the queries below
// read the result. A host (the canvas widget, or TestWindow in tests) drives the frames.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "uikit/cx.hpp"
#include "uikit/element.hpp"
#include "uikit/focus.hpp"
#include "uikit/geometry.hpp"
#include "uikit/id.hpp"
#include "uikit/style.hpp"

namespace uikit {

using RenderFn = std::function<Element&(Cx&)>;

// An element's style as the layout used it: its own properties and the inherited text.
struct ResolvedStyle {
  Style style{};
  ResolvedText text{};
};

class Window {
 public:
  Window();  // needs a QGuiApplication (text is shaped through Qt)
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  void set_render(RenderFn render);
  void set_viewport(Size size);  // logical pixels; marks the window dirty
  Size viewport() const { return viewport_; }

  void notify();  // marks the window dirty and asks the host for one frame
  bool dirty() const { return dirty_; }
  void frame();  // render, lay out and place the tree; a notify during it asks for the next one
  void set_frame_requester(std::function<void()> request);  // the host's coalescing scheduler

  void focus(const FocusHandle& handle);
  bool is_focused(const FocusHandle& handle) const;

  // Inspection of the last frame. A query path matches the elements whose id path from the
  // root ends with it: {"modal", "ok"} finds root/modal-fade/modal/ok.
  const Element* root() const { return root_; }
  std::vector<IdPath> find(const IdPath& query) const;
  const Element* element(const IdPath& query) const;  // the only match, else null
  std::optional<Bounds> bounds(const IdPath& query) const;
  std::optional<ResolvedStyle> style(const IdPath& query) const;
  std::string font_face(const IdPath& query) const;  // "Lato Black": the face text resolves to
  std::string dump_tree() const;                     // one line an element: kind, id, bounds, text

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_{};
  RenderFn render_{};
  std::function<void()> request_frame_;
  Size viewport_{800, 600};
  bool dirty_ = true;
  bool in_frame_ = false;
  Element* root_ = nullptr;
  const char* focused_ = nullptr;  // the token of the focused handle
  friend class ScrollHandle;
};

}  // namespace uikit
