// The yardstick of the program's start-up: a bare Qt 6 Widgets window of the program's first
// size and nothing else. With LUMORA_QUIT_AT_FIRST_FRAME set it writes "first frame" once it
// has painted and quits; with LUMORA_QUIT_AT_REST set it writes its resident memory a quiet
// while after its first paint (as the program does once settled) and quits. Built a second
// time as libraries-window, which first starts the libraries the program stands on
// (libraries.hpp): the yardstick of the program's memory.

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

#ifdef LUMORA_START_LIBRARIES
#include "libraries.hpp"
#endif

namespace {

constexpr int quiet_before_rest_ms = 1500;  // as long as the program waits at rest

long resident_kb() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return 0;
  char line[256];
  long kb = 0;
  while (std::fgets(line, sizeof line, status)) {
    if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) break;
  }
  std::fclose(status);
  return kb;
}

bool set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

class BareWindow final : public QWidget {
 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter(this).fillRect(event->rect(), palette().window());
    if (painted_) return;
    painted_ = true;
    // After this paint has ended, as the program reports its first frame.
    if (set("LUMORA_QUIT_AT_REST")) {
      QTimer::singleShot(quiet_before_rest_ms, [] {
        std::printf("at rest: resident %ld kB\n", resident_kb());
        std::fflush(stdout);
        QCoreApplication::quit();
      });
    } else if (set("LUMORA_QUIT_AT_FIRST_FRAME")) {
      QTimer::singleShot(0, [] {
        std::fputs("first frame\n", stdout);
        std::fflush(stdout);
        QCoreApplication::quit();
      });
    }
  }

 private:
  bool painted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
#ifdef LUMORA_START_LIBRARIES
  lumora::bench::start_libraries();
#endif
  BareWindow window;
  window.setWindowTitle("Bare window");
  window.resize(960, 650);  // the program's first size
  window.show();
  return QApplication::exec();
}
