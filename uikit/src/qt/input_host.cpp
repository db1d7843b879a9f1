#include "qt/input_host.hpp"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

#include "core/access.hpp"
#include "core/drag_state.hpp"
#include "core/input_access.hpp"
#include "core/paint.hpp"
#include "core/text.hpp"
#include "core/window_impl.hpp"
#include "qt/canvas_widget.hpp"

namespace uikit {

namespace {

// Whether the front-most element at the point is this input (nothing drawn above it).
bool input_in_front(Window& window, Point at, const TextInput& input) {
  const auto hits = WindowAccess::impl(window).hit_test(at);
  if (hits.empty() || hits.front()->kind() != ElementKind::Input) return false;
  return static_cast<const InputView*>(hits.front())->input() == input;
}

}  // namespace

class EmbeddedLineEdit : public QLineEdit {
 public:
  EmbeddedLineEdit(Window& window, InputHost& host, TextInput input, QWidget* parent)
      : QLineEdit(parent), window_(window), host_(host), input_(std::move(input)) {
    setFrame(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    // Qt never picks an edit by itself (window activation, a hidden edit's successor, Tab);
    // only the kit focuses one, and the canvas keeps Qt's focus otherwise.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    QObject::connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
      InputAccess::set_text_from_user(input_, text.toStdString());
      InputAccess::send(input_, input_event::Changed{});
      window_.notify();
    });
  }

  // Set only while the canvas draws the edit into its frame.
  bool rendering = false;

 protected:
  void paintEvent(QPaintEvent* event) override {
    if (rendering) QLineEdit::paintEvent(event);
  }

  // Tab and Shift+Tab: Qt's own move finds no edit (none takes Qt's focus), so the kit moves.
  // Only the keys: Qt's move when a focused edit is hidden still hands the focus to the canvas.
  bool event(QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
      const bool back = key->key() == Qt::Key_Backtab ||
                        (key->key() == Qt::Key_Tab && key->modifiers().testFlag(Qt::ShiftModifier));
      if (plain && (back || key->key() == Qt::Key_Tab)) {
        host_.focus_next(&input_,
                         back ? InputHost::Direction::Backward : InputHost::Direction::Forward);
        event->accept();
        return true;
      }
    }
    return QLineEdit::event(event);
  }

  void keyPressEvent(QKeyEvent* event) override {
    switch (event->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        InputAccess::send(
            input_,
            input_event::Enter{.secondary = event->modifiers().testFlag(Qt::ControlModifier)});
        event->accept();
        return;
      case Qt::Key_Escape:
        // A drag the window draws takes it first, as it does from any other focus.
        if (drag_escape(window_)) {
          event->accept();
          return;
        }
        // The kit's action, from the input up the tree; the line edit never sees the key.
        if (!input_.is_focused(window_)) input_.focus(window_);
        window_.dispatch_action(input::Escape{});
        event->accept();
        return;
      default:
        // Keys the line edit leaves alone travel on to the canvas's key map.
        QLineEdit::keyPressEvent(event);
    }
  }

  // The kit's focus decides: Qt giving this edit the focus for its own reasons (restoring the
  // window's last focus when it is activated again) is handed back to the canvas.
  void focusInEvent(QFocusEvent* event) override {
    if (!input_.is_focused(window_)) {
      if (QWidget* canvas = parentWidget()) canvas->setFocus(Qt::OtherFocusReason);
      return;
    }
    QLineEdit::focusInEvent(event);
  }

  void mousePressEvent(QMouseEvent* event) override {
    const Point at = window_point(event->position());
    window_.mouse_down(at,
                       event->button() == Qt::RightButton ? MouseButton::Right : MouseButton::Left,
                       modifiers_of(event->modifiers()));
    if (!input_in_front(window_, at, input_)) return;
    if (event->button() == Qt::LeftButton) {
      input_.focus(window_);
      setFocus(Qt::MouseFocusReason);
    }
    QLineEdit::mousePressEvent(event);
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    window_.mouse_up(window_point(event->position()), MouseButton::Left,
                     modifiers_of(event->modifiers()));
    QLineEdit::mouseReleaseEvent(event);
  }

  void mouseMoveEvent(QMouseEvent* event) override {
    window_.mouse_move(window_point(event->position()), modifiers_of(event->modifiers()));
    QLineEdit::mouseMoveEvent(event);
  }

 private:
  Point window_point(QPointF local) const {
    const QPointF at = local + QPointF(pos());
    return Point{static_cast<float>(at.x()), static_cast<float>(at.y())};
  }

  Window& window_;
  InputHost& host_;
  TextInput input_;
};

InputHost::InputHost(Window& window) : window_(window) {}

std::shared_ptr<InputHosting> make_input_host(Window& window) {
  return std::make_shared<InputHost>(window);
}

InputHost::~InputHost() {
  for (auto& [key, entry] : entries_) {
    InputAccess::state(entry.input).text_set = nullptr;
    delete entry.edit.data();
  }
}

void InputHost::set_parent(QWidget* parent) {
  parent_ = parent;
  for (auto& [key, entry] : entries_) {
    if (entry.edit) entry.edit->setParent(this->parent());
  }
}

QWidget* InputHost::parent() {
  if (parent_) return parent_;
  if (!own_parent_) own_parent_ = std::make_unique<QWidget>();
  return own_parent_.get();
}

QLineEdit* InputHost::edit(const TextInput& input) const {
  auto it = entries_.find(InputAccess::identity(input));
  return it == entries_.end() ? nullptr : it->second.edit.data();
}

void InputHost::give_focus_to_root(const Element* root) {
  const detail::Extras* x = root ? extras(*root) : nullptr;
  if (x && x->focus) {
    window_.focus(*x->focus);
  } else {
    window_.focus(FocusHandle{});  // nobody's
  }
}

void InputHost::place(const Element* root, std::span<Element* const> inputs) {
  std::unordered_map<const void*, bool> seen;
  order_.clear();
  if (root) {
    for (const Element* e : inputs) {
      const auto& view = static_cast<const InputView&>(*e);
      const TextInput& input = view.input();
      const void* key = InputAccess::identity(input);
      seen[key] = true;
      Entry& entry = entries_.try_emplace(key, Entry{.input = input}).first->second;
      if (!entry.edit) {
        entry.edit = new EmbeddedLineEdit(window_, *this, input, parent());
        QPointer<EmbeddedLineEdit> edit = entry.edit;
        InputAccess::state(input).text_set = [edit, input] {
          const QString text = QString::fromStdString(input.text());
          if (edit && edit->text() != text) edit->setText(text);
        };
      }
      EmbeddedLineEdit& edit = *entry.edit;
      const detail::LayoutBox& b = box(view);
      order_.push_back(Placed{
          .key = key,
          .middle = Point{b.bounds.left() + b.size.width / 2, b.bounds.top() + b.size.height / 2}});
      edit.setGeometry(QRect(static_cast<int>(std::lround(b.bounds.left())),
                             static_cast<int>(std::lround(b.bounds.top())),
                             static_cast<int>(std::lround(b.size.width)),
                             static_cast<int>(std::lround(b.size.height))));
      edit.setFont(make_font(resolved_text(view)));
      QPalette palette = edit.palette();
      palette.setColor(QPalette::Text, to_qcolor(resolved_text(view).color));
      palette.setColor(QPalette::Base, Qt::transparent);
      edit.setPalette(palette);
      edit.setPlaceholderText(QString::fromStdString(input.placeholder()));
      edit.setEchoMode(input.mode() == InputMode::Masked ? QLineEdit::Password : QLineEdit::Normal);
      const QString text = QString::fromStdString(input.text());
      if (edit.text() != text) edit.setText(text);
      if (parent_ && edit.isHidden()) edit.show();
    }
  }

  // Inputs that left the tree: Qt cannot keep the focus on a hidden widget, so a focused one
  // hands it back to the root.
  for (auto it = entries_.begin(); it != entries_.end();) {
    Entry& entry = it->second;
    if (seen.contains(it->first)) {
      ++it;
      continue;
    }
    const bool had_focus = entry.focused || entry.input.is_focused(window_);
    if (entry.input.is_focused(window_)) give_focus_to_root(root);
    InputAccess::state(entry.input).text_set = nullptr;
    if (entry.edit) {
      entry.edit->hide();
      entry.edit->deleteLater();  // its own event handler may be running
    }
    const TextInput input = entry.input;
    it = entries_.erase(it);
    if (had_focus) InputAccess::send(input, input_event::FocusLost{});
  }

  for (auto& [key, entry] : entries_) {
    const bool focused = entry.input.is_focused(window_);
    if (focused == entry.focused) continue;
    entry.focused = focused;
    if (entry.edit && parent_) {
      if (focused) {
        entry.edit->setFocus(Qt::OtherFocusReason);
      } else if (entry.edit->window()->focusWidget() == entry.edit) {
        // Also while the window is inactive: it would get the focus back when activated.
        parent_->setFocus(Qt::OtherFocusReason);
      }
    }
    InputAccess::send(entry.input, focused ? InputEvent{input_event::FocusGained{}}
                                           : InputEvent{input_event::FocusLost{}});
  }
}

bool InputHost::focus_next(const TextInput* from, Direction direction) {
  const auto count = static_cast<std::ptrdiff_t>(order_.size());
  const auto at = from ? std::find_if(order_.begin(), order_.end(),
                                      [&](const Placed& placed) {
                                        return placed.key == InputAccess::identity(*from);
                                      })
                       : order_.end();
  const bool forward = direction == Direction::Forward;
  // From no input the walk starts just before the first (Tab) or just after the last.
  const std::ptrdiff_t start = at != order_.end() ? at - order_.begin() : (forward ? -1 : count);
  for (std::ptrdiff_t n = 1; n <= count; ++n) {
    const std::ptrdiff_t i = ((start + (forward ? n : -n)) % count + count) % count;
    if (order_.begin() + i == at) return false;  // round to where it started: it keeps it
    const Placed& placed = order_[static_cast<std::size_t>(i)];
    Entry& entry = entries_.at(placed.key);
    // One the user could not click into (under a dialog's backdrop) is passed over.
    if (!entry.edit || !input_in_front(window_, placed.middle, entry.input)) continue;
    entry.input.focus(window_);
    entry.edit->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
  }
  return false;
}

void InputHost::paint(QPainter& painter, const Element& input_view, float opacity) {
  const auto& view = static_cast<const InputView&>(input_view);
  auto it = entries_.find(InputAccess::identity(view.input()));
  if (it == entries_.end() || !it->second.edit) return;
  Entry& entry = it->second;
  EmbeddedLineEdit& edit = *entry.edit;
  const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  // An edit that shows what it showed last time is not rendered again (that is a good part of
  // a frame while the grid scrolls); a focused one is, as its cursor blinks.
  Look look{.text = edit.text(),
            .placeholder = edit.placeholderText(),
            .cursor = edit.cursorPosition(),
            .selection_start = edit.selectionStart(),
            .selection_length = edit.selectionLength(),
            .size = edit.size(),
            .ratio = ratio,
            .font = edit.font(),
            .palette = edit.palette(),
            .echo_mode = static_cast<int>(edit.echoMode()),
            .enabled = edit.isEnabled(),
            .under_mouse = edit.underMouse(),
            .active_window = edit.isActiveWindow()};
  const bool focused = edit.hasFocus() || entry.input.is_focused(window_);
  if (focused || !entry.look || !(*entry.look == look)) {
    QPixmap pixmap(edit.size() * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    edit.rendering = true;
    edit.render(&pixmap, QPoint(), QRegion(), QWidget::DrawChildren);
    edit.rendering = false;
    entry.picture = std::move(pixmap);
    entry.look = focused ? std::nullopt : std::optional<Look>(std::move(look));
  }
  const Bounds& b = box(input_view).bounds;
  painter.save();
  painter.setOpacity(opacity);
  painter.drawPixmap(QPointF(std::lround(b.left()), std::lround(b.top())), entry.picture);
  painter.restore();
}

}  // namespace uikit
