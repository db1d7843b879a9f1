#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWidget>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "input_field.hpp"
#include "uikit/app.hpp"
#include "uikit/native_window.hpp"
#include "uikit/test_window.hpp"
#include "uikit/text_input.hpp"

namespace uikit {
namespace {

namespace actions {
UIKIT_ACTION(lumora, CloseWindow)
}  // namespace actions

void send_mouse(QWidget* widget, QEvent::Type type, QPointF at) {
  QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &event);
}

TEST(NativeWindow, OpensPaintsOnNotifyAndFeedsInput) {
  ensure_test_application();
  App app;
  int renders = 0;
  int clicks = 0;
  int closes_asked = 0;
  bool may_close = false;
  std::vector<Bounds> reported;
  app.bind_keys({KeyBinding("ctrl-w", actions::CloseWindow{})});
  auto render = [&](Cx& cx) -> Element& {
    ++renders;
    return cx.div().id("root").size_full().child(cx.div().id("button").size(100, 40).on_click(
        [&](const ClickEvent&, EventCx&) { ++clicks; }));
  };
  NativeWindow window(app,
                      WindowOptions{.title = "Lumora",
                                    .app_id = "com.lumoraapp.lumora",
                                    .min_size = {960, 650},
                                    .bounds = Bounds{{100, 100}, {1000, 700}}},
                      render);
  app.on_action<actions::CloseWindow>([&](const actions::CloseWindow&, App&) { window.close(); });
  window.on_should_close([&] {
    ++closes_asked;
    return may_close;
  });
  window.on_bounds_changed([&](Bounds b) { reported.push_back(b); });

  QWidget* widget = window.widget();
  EXPECT_EQ(widget->windowTitle(), "Lumora");
  EXPECT_EQ(QGuiApplication::desktopFileName(), "com.lumoraapp.lumora");
  EXPECT_EQ(widget->minimumSize(), QSize(960, 650));
  EXPECT_EQ(window.viewport(), (Size{1000, 700}));
  EXPECT_EQ(window.window_bounds().size, (Size{1000, 700}));
  EXPECT_FALSE(window.maximized_or_fullscreen());

  // Notifies coalesce into one frame, run when the event loop paints.
  QCoreApplication::processEvents();
  const int first = renders;
  window.notify();
  window.notify();
  window.notify();
  widget->repaint();
  EXPECT_EQ(renders, first + 1);

  // Qt's mouse events reach the tree through the canvas.
  send_mouse(widget, QEvent::MouseButtonPress, {50, 20});
  send_mouse(widget, QEvent::MouseButtonRelease, {50, 20});
  EXPECT_EQ(clicks, 1);

  // Ctrl+W goes through the binding to the application, whose listener asks the close hook.
  QKeyEvent key(QEvent::KeyPress, Qt::Key_W, Qt::ControlModifier, "w");
  QCoreApplication::sendEvent(widget, &key);
  EXPECT_EQ(closes_asked, 1);
  EXPECT_TRUE(widget->isVisible());  // the hook said no
  may_close = true;
  window.close();
  EXPECT_FALSE(widget->isVisible());

  widget->show();
  widget->resize(1200, 800);
  QCoreApplication::processEvents();
  ASSERT_FALSE(reported.empty());
  EXPECT_EQ(reported.back().size, (Size{1200, 800}));
  EXPECT_EQ(window.viewport(), (Size{1200, 800}));
}

// A sign-in form that gives way to a search box, in a native window whose root holds the focus.
struct FocusForm {
  TextInput email{"Email"};
  TextInput password{"Password", InputMode::Masked};
  TextInput search{"Search"};
  FocusHandle root;
  bool signed_in = false;
  std::vector<std::string> gained;
  std::vector<std::shared_ptr<void>> subscriptions;

  FocusForm() {
    for (auto [input, name] : {std::pair{&email, "email"}, std::pair{&password, "password"},
                               std::pair{&search, "search"}}) {
      subscriptions.push_back(input->subscribe([this, name](const InputEvent& event) {
        if (std::holds_alternative<input_event::FocusGained>(event)) gained.emplace_back(name);
      }));
    }
  }
  Element& render(Cx& cx) {
    Div& frame = cx.div().id("root").size_full().track_focus(root);
    if (signed_in) return frame.child(input_field(cx, "search", search, 10));
    return frame.child(input_field(cx, "email", email, 100))
        .child(input_field(cx, "password", password, 140));
  }
};

QWidget* qt_focus() { return QApplication::focusWidget(); }

QLineEdit* shown_edit(QWidget* canvas, const char* placeholder) {
  for (QLineEdit* edit : canvas->findChildren<QLineEdit*>()) {
    if (edit->isVisible() && edit->placeholderText() == QLatin1String(placeholder)) return edit;
  }
  return nullptr;
}

// The toolkit moves its focus by itself: to the first line edit when the window is activated,
// to the next one when the focused one is hidden. Neither is a focus of the kit's: the inputs
// are focused only by a click in them or a focus call, and the canvas keeps Qt's focus.
TEST(NativeWindow, TheToolkitsOwnFocusMovesFocusNoInput) {
  ensure_test_application();
  App app;
  FocusForm form;
  NativeWindow window(app, WindowOptions{.title = "Lumora", .bounds = Bounds{{0, 0}, {400, 300}}},
                      [&form](Cx& cx) -> Element& { return form.render(cx); });
  window.focus(form.root);
  QWidget* canvas = window.widget();
  canvas->repaint();
  // As on a desktop, the window manager activates the window after its first frame, when no
  // widget of it has had Qt's focus yet (offscreen, showing it activated it at once).
  canvas->clearFocus();
  QApplication::setActiveWindow(nullptr);
  QCoreApplication::processEvents();
  QApplication::setActiveWindow(canvas);
  QCoreApplication::processEvents();
  canvas->repaint();
  ASSERT_EQ(QApplication::activeWindow(), canvas);
  EXPECT_TRUE(window.is_focused(form.root));
  EXPECT_EQ(form.gained, std::vector<std::string>{});
  EXPECT_EQ(qt_focus(), canvas) << "the window's activation focused a line edit";
  // What Qt does on a desktop when the window it activates had no focus yet: the first line
  // edit in the window gets it.
  QLineEdit* email = shown_edit(canvas, "Email");
  ASSERT_NE(email, nullptr);
  email->setFocus(Qt::ActiveWindowFocusReason);
  canvas->repaint();
  EXPECT_TRUE(window.is_focused(form.root));
  EXPECT_EQ(form.gained, std::vector<std::string>{});
  EXPECT_EQ(qt_focus(), canvas) << "Qt's own focus move went on to the input";

  // The kit focuses the Password field; Enter there signs in and its line edit goes.
  form.password.focus(window);
  canvas->repaint();
  ASSERT_NE(qt_focus(), canvas);
  form.signed_in = true;
  window.notify();
  canvas->repaint();
  QCoreApplication::processEvents();
  canvas->repaint();
  EXPECT_TRUE(window.is_focused(form.root));
  EXPECT_EQ(form.gained, std::vector<std::string>{"password"});
  EXPECT_EQ(qt_focus(), canvas) << "the hidden field handed the focus on";

  // Focused while the window is away, the search box gives the focus back to the root; the
  // window comes back without it.
  form.search.focus(window);
  canvas->repaint();
  QApplication::setActiveWindow(nullptr);
  QCoreApplication::processEvents();
  window.focus(form.root);
  canvas->repaint();
  QApplication::setActiveWindow(canvas);
  QCoreApplication::processEvents();
  canvas->repaint();
  EXPECT_TRUE(window.is_focused(form.root));
  EXPECT_EQ(qt_focus(), canvas) << "the window's activation brought the focus back";

  // A click in the field focuses it, in the kit and in Qt.
  QLineEdit* edit = shown_edit(canvas, "Search");
  ASSERT_NE(edit, nullptr);
  const QPointF at(edit->width() / 2.0, edit->height() / 2.0);
  QMouseEvent press(QEvent::MouseButtonPress, at, edit->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(edit, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, edit->mapToGlobal(at), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(edit, &release);
  canvas->repaint();
  EXPECT_TRUE(form.search.is_focused(window));
  EXPECT_EQ(qt_focus(), edit);
}

// Tab and Shift+Tab move the kit's focus and Qt's together between the form's fields; from the
// canvas, when no field has the focus, into the first field or the last.
TEST(NativeWindow, TabAndShiftTabMoveBetweenTheFields) {
  ensure_test_application();
  App app;
  FocusForm form;
  NativeWindow window(app, WindowOptions{.title = "Lumora", .bounds = Bounds{{0, 0}, {400, 300}}},
                      [&form](Cx& cx) -> Element& { return form.render(cx); });
  window.focus(form.root);
  QWidget* canvas = window.widget();
  canvas->repaint();
  QApplication::setActiveWindow(canvas);
  QCoreApplication::processEvents();
  QLineEdit* email = shown_edit(canvas, "Email");
  QLineEdit* password = shown_edit(canvas, "Password");
  ASSERT_NE(email, nullptr);
  ASSERT_NE(password, nullptr);
  ASSERT_EQ(qt_focus(), canvas);
  const auto press = [](QWidget* target, int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &event);
  };
  press(canvas, Qt::Key_Tab, Qt::NoModifier);
  canvas->repaint();
  EXPECT_TRUE(form.email.is_focused(window));
  ASSERT_EQ(qt_focus(), email);
  press(email, Qt::Key_Tab, Qt::NoModifier);
  canvas->repaint();
  EXPECT_TRUE(form.password.is_focused(window));
  EXPECT_EQ(qt_focus(), password);
  press(password, Qt::Key_Backtab, Qt::ShiftModifier);
  canvas->repaint();
  EXPECT_TRUE(form.email.is_focused(window));
  EXPECT_EQ(qt_focus(), email);

  window.focus(form.root);
  canvas->repaint();
  ASSERT_EQ(qt_focus(), canvas);
  press(canvas, Qt::Key_Backtab, Qt::ShiftModifier);
  canvas->repaint();
  EXPECT_TRUE(form.password.is_focused(window));
  EXPECT_EQ(qt_focus(), password);
  EXPECT_EQ(form.gained, (std::vector<std::string>{"email", "password", "email", "password"}));
}

}  // namespace
}  // namespace uikit
