#pragma once

// How long the UI thread stays away from its event loop: the longest the window could not
// answer the user, measured to within a few milliseconds. For benchmarks and tests of the
// program; needs a Qt application, and lives on its thread.

#include <chrono>
#include <memory>

namespace uikit {

class StallMeter {
 public:
  // A stall is seen this much short of its length at most.
  static constexpr std::chrono::milliseconds resolution{2};

  StallMeter();
  ~StallMeter();
  StallMeter(const StallMeter&) = delete;
  StallMeter& operator=(const StallMeter&) = delete;

  // The longest stretch since the start or the last reset, as the loop has seen it so far.
  std::chrono::nanoseconds longest() const;
  void reset();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace uikit
