#pragma once

// The kit's own font: DejaVu Sans, for the symbols Lato lacks ("✓", "☆", "☰"). Lato itself,
// the text font, is the application's: it registers the files of its asset source (the
// headless tests take the copy in uikit-testing).

namespace uikit {

void load_fonts();  // registers the embedded fallback with Qt; needs a QGuiApplication; idempotent

// Starts reading the system's font configuration and its caches on a thread of its own, for
// a program to call before it makes its QGuiApplication: Qt's first use of fonts then finds
// it read instead of reading it on the UI thread. Once per process; needs nothing.
void start_loading_font_configuration();

inline constexpr const char* fallback_family = "DejaVu Sans";

}  // namespace uikit
