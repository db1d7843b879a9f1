#pragma once

// A window's element tree and its frame pipeline, without any native window: the render
// function builds the tree, the layout places it at the viewport size, input is dispatched on
// the tree of the last frame, and paint() draws it. A host (NativeWindow's canvas, or
// TestWindow in tests) feeds it input and decides when frames run.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "uikit/actions.hpp"
#include "uikit/cx.hpp"
#include "uikit/element.hpp"
#include "uikit/events.hpp"
#include "uikit/focus.hpp"
#include "uikit/geometry.hpp"
#include "uikit/id.hpp"
#include "uikit/style.hpp"

class QPainter;

namespace uikit {

class App;
class AssetSource;

using RenderFn = std::function<Element&(Cx&)>;

// An element's style as last drawn: its own properties with the hover, active and group-hover
// refinements in force applied, and the inherited text (its colour refined too).
struct ResolvedStyle {
  Style style{};
  ResolvedText text{};
  std::vector<BoxShadow> shadows{};  // kept out of Style, which holds what every element reads
};

// What the last paint showed of the remote images in view: drawn, or left to their
// placeholder (not loaded yet, or failed); and the embedded bitmaps it scaled into a box it
// had no picture for (none when kept from an earlier paint or made ahead).
struct PaintTally {
  int remote_images_drawn = 0;
  int remote_images_missing = 0;
  int bitmaps_scaled = 0;
};

class Window {
 public:
  explicit Window(App* app = nullptr);  // needs a QGuiApplication (text is shaped through Qt)
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  void set_render(RenderFn render);
  void set_viewport(Size size);  // logical pixels; marks the window dirty
  Size viewport() const { return viewport_; }
  void set_assets(const AssetSource* assets);  // the assets of its context (window_context.hpp)
  App* app() const { return app_; }

  void notify();  // marks the window dirty and asks the host for one frame
  bool dirty() const { return dirty_; }
  void frame();  // render, lay out and place the tree; a notify during it asks for the next one
  void set_frame_requester(std::function<void()> request);    // the host's coalescing scheduler
  void set_repaint_requester(std::function<void()> request);  // hover and press changes

  // Input, in window coordinates. A window that is dirty runs a frame first, so that
  // listeners act on the tree the latest state produced.
  void mouse_down(Point position, MouseButton button, Modifiers modifiers = {},
                  int click_count = 1);
  void mouse_up(Point position, MouseButton button, Modifiers modifiers = {});
  void mouse_move(Point position, Modifiers modifiers = {});
  void mouse_leave();
  void wheel(Point position, WheelDelta delta);
  bool key_down(const KeyDownEvent& event);    // true when a binding or listener handled it
  bool dispatch_action(const Action& action);  // focus path to the root, then the App

  void focus(const FocusHandle& handle);
  bool is_focused(const FocusHandle& handle) const;

  void paint(QPainter& painter);  // the last frame, in logical pixels
  const PaintTally& last_paint() const { return last_paint_; }

  // Inspection of the last frame. A query path matches the elements whose id path from the
  // root ends with it: {"modal", "ok"} finds root/modal-fade/modal/ok.
  const Element* root() const { return root_; }
  std::vector<IdPath> find(const IdPath& query) const;
  const Element* element(const IdPath& query) const;  // the only match, else null
  std::optional<Bounds> bounds(const IdPath& query) const;
  std::optional<Bounds> visible_bounds(const IdPath& query) const;  // within ancestors' clips
  std::optional<ResolvedStyle> style(const IdPath& query) const;
  std::string font_face(const IdPath& query) const;  // "Lato Black": the face text resolves to
  std::string dump_tree() const;                     // one line an element: kind, id, bounds, text
  bool is_hovered(const IdPath& query) const;

 private:
  void ensure_frame();
  void repaint();
  void update_hover();

  struct Impl;
  std::unique_ptr<Impl> impl_;
  App* app_ = nullptr;
  RenderFn render_{};
  std::function<void()> request_frame_{};
  std::function<void()> request_repaint_{};
  Size viewport_{800, 600};
  bool dirty_ = true;
  bool in_frame_ = false;
  bool painting_ = false;
  int dispatching_ = 0;  // listeners are running: the tree must stay until they return
  Element* root_ = nullptr;
  PaintTally last_paint_{};
  const char* focused_ = nullptr;  // the token of the focused handle
  // Animations and images between frames (core/window_services.hpp).
  std::shared_ptr<struct WindowServices> services_;
  friend struct WindowServicesAccess;
  friend class ScrollHandle;
  friend struct WindowAccess;
};

}  // namespace uikit
