#include "uikit/fonts.hpp"

#include <QByteArray>
#include <QFontDatabase>
#include <QGuiApplication>
#include <cassert>
#include <cstdio>

// The font files are built into the binary, so that text measures the same on every machine
// whatever fonts it has installed.
#define UIKIT_EMBED(symbol, file)               \
  asm(".section .rodata\n"                      \
      ".balign 16\n"                            \
      ".global " #symbol "_begin\n" #symbol     \
      "_begin:\n"                               \
      ".incbin \"" UIKIT_FONT_DIR_LATO "/" file \
      "\"\n"                                    \
      ".global " #symbol "_end\n" #symbol       \
      "_end:\n"                                 \
      ".previous\n")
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

UIKIT_EMBED(uikit_lato_regular, "Lato-Regular.ttf");
UIKIT_EMBED(uikit_lato_bold, "Lato-Bold.ttf");
UIKIT_EMBED(uikit_lato_black, "Lato-Black.ttf");
UIKIT_EMBED_FALLBACK(uikit_dejavu_sans, "DejaVuSans.ttf");

extern "C" {
extern const char uikit_lato_regular_begin[], uikit_lato_regular_end[];
extern const char uikit_lato_bold_begin[], uikit_lato_bold_end[];
extern const char uikit_lato_black_begin[], uikit_lato_black_end[];
extern const char uikit_dejavu_sans_begin[], uikit_dejavu_sans_end[];
}

namespace uikit {

void load_fonts() {
  static bool loaded = false;
  if (loaded) return;
  assert(QGuiApplication::instance() && "load_fonts needs a QGuiApplication");
  struct Font {
    const char* begin;
    const char* end;
    const char* name;
  };
  const Font fonts[] = {{uikit_lato_regular_begin, uikit_lato_regular_end, "Lato Regular"},
                        {uikit_lato_bold_begin, uikit_lato_bold_end, "Lato Bold"},
                        {uikit_lato_black_begin, uikit_lato_black_end, "Lato Black"},
                        {uikit_dejavu_sans_begin, uikit_dejavu_sans_end, "DejaVu Sans"}};
  for (const Font& font : fonts) {
    const QByteArray bytes =
        QByteArray::fromRawData(font.begin, static_cast<qsizetype>(font.end - font.begin));
    if (QFontDatabase::addApplicationFontFromData(bytes) < 0) {
      std::fprintf(stderr, "uikit: the embedded font %s did not load\n", font.name);
    }
  }
  loaded = true;
}

}  // namespace uikit
