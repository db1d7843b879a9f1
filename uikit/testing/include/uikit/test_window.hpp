#pragma once

// A window for tests: Qt on the offscreen platform, the kit's fonts and Lato loaded, no event
// loop.
// Frames run only when the test asks, or when input arrives at a dirty window. Targets given
// by id path are hit in the middle of their visible part; a missing target ends the test
// program with a message.

#include <QImage>
#include <QLineEdit>
#include <functional>
#include <string_view>

#include "uikit/window.hpp"

namespace uikit {

class TestWindow : public Window {
 public:
  explicit TestWindow(Size viewport = {1200, 800}, App* app = nullptr);
  void layout(Size viewport) {  // lays the tree out afresh at this size
    set_viewport(viewport);
    frame();
  }
  void layout() { frame(); }

  Point center_of(const IdPath& target);
  void move_to(const IdPath& target) { mouse_move(center_of(target)); }
  void press(const IdPath& target, MouseButton button = MouseButton::Left, Modifiers m = {}) {
    mouse_down(center_of(target), button, m);
  }
  void release(const IdPath& target, MouseButton button = MouseButton::Left, Modifiers m = {}) {
    mouse_up(center_of(target), button, m);
  }
  void click(const IdPath& target, Modifiers m = {}) { click(center_of(target), m); }
  void click(Point point, Modifiers m = {}) {
    mouse_down(point, MouseButton::Left, m);
    mouse_up(point, MouseButton::Left, m);
  }
  void right_press(const IdPath& target, Modifiers m = {}) {
    mouse_down(center_of(target), MouseButton::Right, m);
  }
  bool press_keys(std::string_view keystroke);  // "ctrl-a": one key down; fatal if unparsable
  using Window::wheel;
  void wheel(const IdPath& target, float dy) { wheel(center_of(target), WheelDelta{{0, dy}, {}}); }

  QImage render(float device_pixel_ratio = 1);  // the last frame (a dirty window runs one)

  // Stands in for the platform's drag, which a drag hands over to when it leaves the window;
  // it returns at once, and the drag goes on through what the platform reports below. With
  // `taken_back`, the platform can end its drag early, and hears it when the window takes the
  // drag back.
  void on_platform_drag(std::function<void()> started, std::function<void()> taken_back = {});
  // What the platform's drag reports while it runs over the window.
  void platform_drag_over(Point at);
  void platform_drag_left();
  bool platform_drop(Point at);

  // The line edit of an input in the last frame (null when it is not in the tree), and keys
  // and text sent to it as Qt events.
  QLineEdit* input_widget(const TextInput& input);
  void type(const TextInput& input, std::string_view text);
  void key_into(const TextInput& input, int qt_key, Qt::KeyboardModifiers modifiers = {});
};

// Creates the process's QApplication on the offscreen platform if there is none yet, and
// registers the kit's fallback font and Lato (the tests' own copy).
void ensure_test_application();
void load_test_fonts();  // Lato Regular, Bold and Black; idempotent; needs a QGuiApplication

}  // namespace uikit
