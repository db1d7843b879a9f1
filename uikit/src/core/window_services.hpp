#pragma once

// What a window keeps for animations and images between frames, and the two hooks of the
// frame pipeline: before layout (animation steps, image placeholders and fallbacks) and after
// it (forgetting animations whose element left, asking for the next frame while one runs).

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "uikit/animation.hpp"
#include "uikit/entity.hpp"
#include "uikit/window.hpp"
#include "uikit/window_context.hpp"

class QWidget;

namespace uikit {

class ImageCache;
class InputHosting;
struct DragState;

struct WindowServices {
  struct PendingAnimation {
    Element* element = nullptr;
    Animation animation;
    std::function<void(Cx&, float)> step;
  };
  WindowContext context;
  std::shared_ptr<detail::WindowLink> link;           // what entities read in its render hold
  std::vector<PendingAnimation> pending;              // this frame's, in build order
  std::unordered_map<std::string, TimePoint> starts;  // by id path
  bool animating = false;

  std::shared_ptr<void> image_observer;  // dropping it stops the cache's re-render calls

  std::shared_ptr<InputHosting> inputs;  // made when the first input is in the tree
  QWidget* input_parent = nullptr;
  std::shared_ptr<DragState> drag;

  TimePoint now() const;
};

InputHosting* input_host(Window& window);                // null while no input was in the tree
void set_input_parent(Window& window, QWidget* parent);  // the canvas widget

struct WindowServicesAccess {
  static WindowServices& get(Window& window);  // made on first use
  static WindowServices* find(Window& window) { return window.services_.get(); }
};

// Made on first use; entities read while the window renders keep it weakly.
const std::shared_ptr<detail::WindowLink>& window_link(Window& window);

// Whether `e` hangs in the tree whose root is `root`.
bool in_tree(const Element& e, const Element& root);

// Returns the root, which an image placeholder or fallback may have replaced.
Element& before_layout(Window& window, Cx& cx, Element& root);
void after_layout(Window& window, std::span<Element* const> inputs);  // the tree's inputs

}  // namespace uikit
