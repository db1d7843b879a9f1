#pragma once

// One short message of the root view's toast list, from shown to fading to removed.

#include <cstdint>
#include <string>

namespace lumora {

struct Toast {
  std::string message;   // as shown
  std::uint64_t id = 0;  // unique for the run, never reused; the element id ("toast", id)
  bool fading = false;   // set when the toast starts to go away
  bool operator==(const Toast&) const = default;
};

}  // namespace lumora
