#include "uikit/fonts.hpp"

#include <QByteArray>
#include <QFontDatabase>
#include <QGuiApplication>
#include <fontconfig/fontconfig.h>

#include <cassert>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>

// The fallback font is built into the binary, so that the symbols measure the same on every
// machine whatever fonts it has installed. Lato, the text font, comes from the application.
#define UIKIT_EMBED_FALLBACK(symbol, file)        \
  asm(".section .rodata\n"                        \
      ".balign 16\n"                              \
      ".global " #symbol "_begin\n" #symbol       \
      "_begin:\n"                                 \
      ".incbin \"" UIKIT_FONT_DIR_DEJAVU "/" file \
      "\"\n"                                      \
      ".global " #symbol "_end\n" #symbol         \
      "_end:\n"                                   \
      ".previous\n")

UIKIT_EMBED_FALLBACK(uikit_dejavu_sans, "DejaVuSans.ttf");

extern "C" {
extern const char uikit_dejavu_sans_begin[], uikit_dejavu_sans_end[];
}

namespace uikit {

void start_loading_font_configuration() {
  static std::once_flag started;
  std::call_once(started, [] {
    try {
      // fontconfig is thread-safe and FcInit idempotent: Qt's own call takes what this read,
      // or reads it itself when it comes first.
      std::thread([] { FcInit(); }).detach();
    } catch (const std::system_error&) {
      // No thread: Qt reads the configuration itself, as without this.
    }
  });
}

void load_fonts() {
  static bool loaded = false;
  if (loaded) return;
  assert(QGuiApplication::instance() && "load_fonts needs a QGuiApplication");
  const QByteArray bytes = QByteArray::fromRawData(
      uikit_dejavu_sans_begin,
      static_cast<qsizetype>(uikit_dejavu_sans_end - uikit_dejavu_sans_begin));
  if (QFontDatabase::addApplicationFontFromData(bytes) < 0) {
    std::fprintf(stderr, "uikit: the embedded font %s did not load\n", fallback_family);
  }
  loaded = true;
}

}  // namespace uikit
