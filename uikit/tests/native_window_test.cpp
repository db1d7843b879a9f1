#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include "uikit/app.hpp"
#include "uikit/native_window.hpp"
#include "uikit/test_window.hpp"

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

}  // namespace
}  // namespace uikit
