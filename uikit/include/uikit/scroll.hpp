#pragma once

// A scroll handle binds a vertical scroll area to the view that reads and sets its offset.
// Copies share one state, written by the window after each layout.

#include <memory>

#include "uikit/geometry.hpp"

namespace uikit {

class ScrollHandle {
 public:
  ScrollHandle() : state_(std::make_shared<State>()) {}

  Point offset() const { return state_->offset; }   // y is 0 at the top, negative when scrolled
  void set_offset(Point offset);                    // re-renders the window showing the area
  Bounds bounds() const { return state_->bounds; }  // of the area, window coordinates, last layout
  Size max_offset() const { return state_->max_offset; }  // content minus viewport, never below 0
  bool operator==(const ScrollHandle&) const = default;

 private:
  struct State {
    Point offset;
    Bounds bounds;
    Size max_offset;
    Window* window = nullptr;  // the window that laid the area out last; cleared when it goes
  };
  std::shared_ptr<State> state_;
  friend class Window;
  friend struct ScrollAccess;
};

}  // namespace uikit
