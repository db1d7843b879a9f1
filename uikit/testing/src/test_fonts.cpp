/*
 * Builds three Lato font files into the test binary and registers them with Qt's font database.
 * Each macro use places one file's bytes in read-only data between a begin and an end symbol, and
 * the loader takes the distance between the two as the size.
 */
#include <QByteArray>
#include <QFontDatabase>
#include <cstdio>

#include "uikit/test_window.hpp"

// Lato for the headless tests, which have no application to hand it over: the same files the
// program embeds in its asset table.
#define UIKIT_EMBED_TEST_FONT(symbol, file)     \
  asm(".section .rodata\n"                      \
      ".balign 16\n"                            \
      ".global " #symbol "_begin\n" #symbol     \
      "_begin:\n"                               \
      ".incbin \"" UIKIT_FONT_DIR_LATO "/" file \
      "\"\n"                                    \
      ".global " #symbol "_end\n" #symbol       \
      "_end:\n"                                 \
      ".previous\n")

UIKIT_EMBED_TEST_FONT(uikit_test_lato_regular, "Lato-Regular.ttf");
UIKIT_EMBED_TEST_FONT(uikit_test_lato_bold, "Lato-Bold.ttf");
UIKIT_EMBED_TEST_FONT(uikit_test_lato_black, "Lato-Black.ttf");

extern "C" {
// These names must match the ones the macro pastes together; a mismatch shows up only at link
// time.
extern const char uikit_test_lato_regular_begin[], uikit_test_lato_regular_end[];
extern const char uikit_test_lato_bold_begin[], uikit_test_lato_bold_end[];
extern const char uikit_test_lato_black_begin[], uikit_test_lato_black_end[];
}

namespace uikit {

void load_test_fonts() {
  static bool loaded = false;
  if (loaded) return;
  struct Font {
    const char* begin;
    const char* end;
    const char* name;
  };
  const Font fonts[] = {
      {uikit_test_lato_regular_begin, uikit_test_lato_regular_end, "Lato Regular"},
      {uikit_test_lato_bold_begin, uikit_test_lato_bold_end, "Lato Bold"},
      {uikit_test_lato_black_begin, uikit_test_lato_black_end, "Lato Black"}};
  for (const Font& font : fonts) {
    // Wraps the bytes without copying them, which holds because they are part of the binary and
    // stay put for the whole process.
    const QByteArray bytes =
        QByteArray::fromRawData(font.begin, static_cast<qsizetype>(font.end - font.begin));
    // A failure is a negative id. It is reported and the remaining fonts are still tried.
    if (QFontDatabase::addApplicationFontFromData(bytes) < 0) {
      std::fprintf(stderr, "uikit-testing: the embedded font %s did not load\n", font.name);
    }
  }
  // Set after a failure too, so later calls neither retry nor repeat the message.
  loaded = true;
}

}  // namespace uikit
