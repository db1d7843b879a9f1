#pragma once

// One short message on screen. The root view keeps them oldest first; the render draws each as
// ("toast", id), so its animations follow the toast while others come and go.

#include <cstdint>
#include <string>

namespace lumora::app {

struct Toast {
  std::string message{};  // as shown
  std::uint64_t id = 0;   // unique for the run; never reused
  bool fading = false;    // set when the toast starts to go away
  bool operator==(const Toast&) const = default;
};

}  // namespace lumora::app
