#pragma once

// Ends the network runtime once a test program's tests ran, so that no runtime thread is still
// going when the leak check runs at exit. A thread still busy at the bound (a keyring request
// stuck on the session bus) is reported and left to the process end: the run does not fail.
//
//   ::testing::AddGlobalTestEnvironment(new lumora::testing::RuntimeShutdown);

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "lumora/api/net/runtime.hpp"

namespace lumora::testing {

class RuntimeShutdown : public ::testing::Environment {
 public:
  void TearDown() override {
    constexpr std::chrono::seconds bound{20};
    if (!net::network_runtime().shutdown(bound)) {
      std::fprintf(stderr,
                   "a thread of the network runtime was still busy after %llds; it is left to "
                   "the process end\n",
                   static_cast<long long>(bound.count()));
    }
  }
};

}  // namespace lumora::testing
