#pragma once

// What the program starts of the libraries it stands on, with nothing of its own: the second
// yardstick of its memory at rest. The program's own part (its code, heap and fonts) is what it
// holds above a window that has started these.

namespace lumora::bench {

// Qt's JPEG plugin and SVG renderer, each used once; libcurl set up with a multi handle, and
// one request to LUMORA_SERVICE_URL when it names a service; a keyring lookup through
// libsecret on the session bus (of nothing stored). Returns once all have answered.
void start_libraries();

}  // namespace lumora::bench
