#pragma once

// The fonts built into the kit: Lato Regular, Bold and Black, and DejaVu Sans for the symbols
// Lato lacks ("✓", "☆", "☰").

namespace uikit {

void load_fonts();  // registers the embedded fonts with Qt; needs a QGuiApplication; idempotent

inline constexpr const char* fallback_family = "DejaVu Sans";

}  // namespace uikit
