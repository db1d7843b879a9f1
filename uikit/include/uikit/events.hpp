#pragma once

// Input events as listeners receive them, and the context that lets a listener stop the
// event from travelling further.

#include <functional>
#include <string>

#include "uikit/geometry.hpp"

namespace uikit {

class Window;

struct Modifiers {
  bool control = false;
  bool alt = false;
  bool shift = false;
  bool platform = false;  // the Super key on Linux
  bool function = false;  // never reported on Linux
  bool any() const { return control || alt || shift || platform || function; }
  bool operator==(const Modifiers&) const = default;
};

enum class MouseButton { Left, Right, Middle };

struct MouseDownEvent {
  Point position{};  // window coordinates
  MouseButton button = MouseButton::Left;
  Modifiers modifiers{};
  int click_count = 1;
};

struct ClickEvent {
  Point position{};
  Modifiers modifiers{};
  bool from_keyboard = false;
};

struct KeyDownEvent {
  std::string key{};  // lower-case key name: "a", "left", "escape", "enter", "f1", ...
  Modifiers modifiers{};
  bool repeat = false;
};

// A wheel turn: pixel deltas from touchpads, angle deltas in eighths of a degree from wheels
// (120 a notch). Positive y scrolls towards the top.
struct WheelDelta {
  Point pixels{};
  Point angle{};
};

// Mouse and key listeners let an event travel on unless they stop it; an action listener
// handles its action unless it calls propagate().
class EventCx {
 public:
  explicit EventCx(Window& window) : window_(window) {}
  void stop_propagation() { stopped_ = true; }
  void propagate() { stopped_ = false; }
  bool propagation_stopped() const { return stopped_; }
  Window& window() const { return window_; }

 private:
  Window& window_;
  bool stopped_ = false;
};

using MouseDownListener = std::function<void(const MouseDownEvent&, EventCx&)>;
using ClickListener = std::function<void(const ClickEvent&, EventCx&)>;
using KeyDownListener = std::function<void(const KeyDownEvent&, EventCx&)>;
class Action;
using ActionListener = std::function<void(const Action&, EventCx&)>;

}  // namespace uikit
