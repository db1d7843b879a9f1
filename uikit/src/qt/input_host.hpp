#pragma once

#include <span>

// The native line edits of a window's text inputs. Each is a child of the canvas placed over
// its element after every layout, but it never paints itself on screen: the canvas draws it
// in paint order (render into a pixmap), so elements drawn later, such as toasts, cover it.
// Its mouse events go through the window's hit test first.

#include <QFont>
#include <QLineEdit>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/input_hosting.hpp"
#include "uikit/text_input.hpp"
#include "uikit/window.hpp"

class QPainter;

namespace uikit {

class EmbeddedLineEdit;

class InputHost final : public InputHosting {
 public:
  explicit InputHost(Window& window);
  ~InputHost() override;
  InputHost(const InputHost&) = delete;
  InputHost& operator=(const InputHost&) = delete;

  // Without a parent the edits live in a hidden widget.
  void set_parent(QWidget* parent) override;
  void place(const Element* root, std::span<Element* const> inputs) override;
  void paint(QPainter& painter, const Element& input_view, float opacity) override;
  QLineEdit* edit(const TextInput& input) const override;
  bool focus_next(const TextInput* from, Direction direction) override;

 private:
  // What an edit shows, as far as its picture depends on it.
  struct Look {
    QString text{};
    QString placeholder{};
    int cursor = 0;
    int selection_start = -1;
    int selection_length = 0;
    QSize size{};
    qreal ratio = 1;
    QFont font{};
    QPalette palette{};
    int echo_mode = 0;
    bool enabled = true;
    bool under_mouse = false;
    bool active_window = false;  // the palette's group
    bool operator==(const Look&) const = default;
  };
  struct Entry {
    TextInput input;
    QPointer<EmbeddedLineEdit> edit{};
    bool focused = false;
    std::optional<Look> look{};  // of `picture`; none while focused (the cursor blinks)
    QPixmap picture{};
  };
  struct Placed {
    const void* key = nullptr;  // into entries_
    Point middle{};             // window coordinates
  };
  QWidget* parent();
  void give_focus_to_root(const Element* root);

  Window& window_;
  QPointer<QWidget> parent_;
  std::unique_ptr<QWidget> own_parent_;
  std::unordered_map<const void*, Entry> entries_;
  std::vector<Placed> order_;  // the last frame's inputs
};

}  // namespace uikit
