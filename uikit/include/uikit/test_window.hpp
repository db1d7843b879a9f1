#pragma once

// A window for tests: Qt on the offscreen platform, the kit's fonts loaded, no event loop.
// Frames run only when the test asks.

#include "uikit/window.hpp"

namespace uikit {

class TestWindow : public Window {
 public:
  explicit TestWindow(Size viewport = {1200, 800});
  void layout(Size viewport) {  // lays the tree out afresh at this size
    set_viewport(viewport);
    frame();
  }
  void layout() { frame(); }
};

// Creates the process's QApplication on the offscreen platform if there is none yet.
void ensure_test_application();

}  // namespace uikit
