#include "uikit/test_window.hpp"

#include <QApplication>
#include <cstdlib>

#include "uikit/fonts.hpp"

// Fontconfig keeps its pattern caches until the process ends; LeakSanitizer (the test build)
// would report them as leaks. Only that library is named, so leaks of our own still fail. It
// lives here so that every test program that uses TestWindow has it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace uikit {

void ensure_test_application() {
  if (QCoreApplication::instance()) {
    load_fonts();
    return;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Kept for the life of the process: Qt wants argc and argv to outlive the application.
  static int argc = 1;
  static char name[] = "uikit-test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
  load_fonts();
}

TestWindow::TestWindow(Size viewport) {
  ensure_test_application();
  set_viewport(viewport);
}

}  // namespace uikit
