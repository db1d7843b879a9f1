#pragma once

// The native editors of a window's text inputs as the frame pipeline sees them; the Qt layer
// makes them (src/qt/input_host.cpp), so the core only knows this interface.

#include <memory>
#include <span>

class QLineEdit;
class QPainter;
class QWidget;

namespace uikit {

class Element;
class TextInput;
class Window;

class InputHosting {
 public:
  virtual ~InputHosting() = default;
  virtual void set_parent(QWidget* parent) = 0;                                   // the canvas
  virtual void place(const Element* root, std::span<Element* const> inputs) = 0;  // after layout
  virtual void paint(QPainter& painter, const Element& input_view, float opacity) = 0;
  virtual QLineEdit* edit(const TextInput& input) const = 0;

  // Tab and Shift+Tab: the next or previous input of the last frame after `from`, in tree
  // order and round, that is in front at its middle; from none, the first or the last such.
  // False when none takes the focus.
  enum class Direction { Forward, Backward };
  virtual bool focus_next(const TextInput* from, Direction direction) = 0;
};

std::shared_ptr<InputHosting> make_input_host(Window& window);

}  // namespace uikit
