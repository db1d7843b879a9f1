#pragma once

// One short message of the root view's toast list, from shown to fading to removed.

#include <chrono>
#include <cstdint>
#include <string>

namespace lumora {

// Every toast is shown this long, then fades this long, then is gone, each on its own timer
// whatever happens meanwhile.
inline constexpr std::chrono::milliseconds toast_shown_for{1500};
inline constexpr std::chrono::milliseconds toast_fades_for{200};

struct Toast {
  std::string message;   // as shown
  std::uint64_t id = 0;  // unique for the run, never reused; the element id ("toast", id)
  bool fading = false;   // set when the toast starts to go away
  bool operator==(const Toast&) const = default;
};

}  // namespace lumora
