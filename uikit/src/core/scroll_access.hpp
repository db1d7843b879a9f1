#pragma once

#include "uikit/scroll.hpp"

namespace uikit {

// The window's side of a scroll handle: it writes what the last layout found.
struct ScrollAccess {
  static auto& state(const ScrollHandle& handle) { return *handle.state_; }
};

}  // namespace uikit
