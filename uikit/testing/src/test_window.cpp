/*
 * Drives a window from a test without an event loop. Helpers that depend on the layout first run a
 * frame if the window is dirty, then turn an id path into a point or an input into its line edit.
 * Platform drags are replaced by callbacks stored in the window's drag state, and the test plays
 * the platform's reports by hand. A missing element or input prints a message and aborts.
 */
#include "uikit/test_window.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <cstdio>
#include <cstdlib>

#include "core/drag_state.hpp"
#include "core/input_hosting.hpp"
#include "core/window_services.hpp"
#include "uikit/keystroke.hpp"

#include "uikit/fonts.hpp"

// Fontconfig keeps its pattern caches until the process ends; LeakSanitizer (the test build)
// would report them as leaks. Only that library is named, so leaks of our own still fail. It
// lives here so that every test program that uses TestWindow has it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace uikit {

void ensure_test_application() {
  // An application made elsewhere is kept, as Qt allows just one; only the fonts are added.
  if (QCoreApplication::instance()) {
    load_fonts();
    load_test_fonts();
    return;
  }
  // The final 0 leaves a platform already set in the environment as it is.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Kept for the life of the process: Qt wants argc and argv to outlive the application.
  static int argc = 1;
  static char name[] = "uikit-test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
  load_fonts();
  load_test_fonts();
}

TestWindow::TestWindow(Size viewport, App* app) : Window(app) {
  ensure_test_application();
  set_viewport(viewport);
}

// Aims at the visible part: an element 100 wide at x = 10 that shows only its first 40 is hit at x
// = 30, not 60.
Point TestWindow::center_of(const IdPath& target) {
  if (dirty()) frame();
  const Element* e = element(target);
  if (!e) {
    std::fprintf(stderr, "TestWindow: no single element at %s\n%s", to_string(target).c_str(),
                 dump_tree().c_str());
    std::abort();
  }
  const std::optional<Bounds> clip = visible_bounds(target);
  const Bounds b = clip && clip->size.width > 0 ? *clip : *bounds(target);
  return Point{b.left() + b.size.width / 2, b.top() + b.size.height / 2};
}

bool TestWindow::press_keys(std::string_view text) {
  const Keystroke stroke = keystroke(text);
  return key_down(KeyDownEvent{stroke.key, stroke.modifiers, false});
}

QImage TestWindow::render(float device_pixel_ratio) {
  if (dirty()) frame();
  const Size size = viewport();
  // The image has device pixels while painting stays in window units: a 400 by 300 viewport at
  // ratio 2 makes an 800 by 600 image. The ratio must be set before the painter opens on it.
  QImage image(static_cast<int>(size.width * device_pixel_ratio),
               static_cast<int>(size.height * device_pixel_ratio),
               QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(device_pixel_ratio);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  paint(painter);
  // Ended before the return, so that no painter is still active on the image handed out.
  painter.end();
  return image;
}

void TestWindow::on_platform_drag(std::function<void()> started, std::function<void()> taken_back) {
  drag_state(*this).platform = [started = std::move(started)](
                                   const QImage&, Point, std::unique_ptr<QMimeData>) { started(); };
  // Clears a hook left by an earlier call, so that its callback is not run for this drag.
  if (!taken_back) {
    drag_state(*this).take_back = {};
    return;
  }
  // As if the platform ended its drag at once.
  drag_state(*this).take_back = [this, taken_back = std::move(taken_back)] {
    // The test's callback runs first, so it sees the state from before the end of the drag is
    // reported.
    taken_back();
    platform_drag_ended(*this, PlatformDragEnd::TakenBack);
  };
}

void TestWindow::platform_drag_over(Point at) {
  // The point is matched against the current layout, so a pending frame runs first; leaving has no
  // point and needs none.
  if (dirty()) frame();
  // Qualified because the member of the same name hides the free function.
  uikit::platform_drag_over(*this, at);
}

void TestWindow::platform_drag_left() { uikit::platform_drag_left(*this); }

bool TestWindow::platform_drop(Point at) {
  if (dirty()) frame();
  return uikit::platform_drop(*this, at);
}

QLineEdit* TestWindow::input_widget(const TextInput& input) {
  if (dirty()) frame();
  InputHosting* host = input_host(*this);
  return host ? host->edit(input) : nullptr;
}

namespace {
QLineEdit* edit_or_die(TestWindow& window, const TextInput& input) {
  QLineEdit* edit = window.input_widget(input);
  if (!edit) {
    std::fprintf(stderr, "TestWindow: the input is not in the tree\n");
    std::abort();
  }
  return edit;
}
}  // namespace

void TestWindow::type(const TextInput& input, std::string_view text) {
  QLineEdit* edit = edit_or_die(*this, input);
  // One key press for each UTF-16 unit, with key code 0 and the character as its text, which is
  // what the line edit inserts. A character outside the basic plane arrives as two events.
  for (const QChar c : QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(edit, &press);
  }
}

// The event carries no text, so this suits keys such as Backspace or the arrows; a letter's key
// code alone inserts nothing.
void TestWindow::key_into(const TextInput& input, int qt_key, Qt::KeyboardModifiers modifiers) {
  QKeyEvent press(QEvent::KeyPress, qt_key, modifiers);
  QCoreApplication::sendEvent(edit_or_die(*this, input), &press);
}

}  // namespace uikit
