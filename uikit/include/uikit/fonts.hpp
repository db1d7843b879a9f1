#pragma once

// The kit's own font: DejaVu Sans, for the symbols Lato lacks ("✓", "☆", "☰"). Lato itself,
// the text font, is the application's: it registers the files of its asset source (the
// headless tests take the copy in uikit-testing).

namespace uikit {

void load_fonts();  // registers the embedded fallback with Qt; needs a QGuiApplication; idempotent

inline constexpr const char* fallback_family = "DejaVu Sans";

}  // namespace uikit
