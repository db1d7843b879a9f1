#pragma once

// Waits for Qt's global thread pool once a test program's tests ran; a pool that is done joins
// its threads, so none is still going when the leak check runs at exit. A job still busy at the
// bound is reported and left to the process end: the run does not fail.
//
//   ::testing::AddGlobalTestEnvironment(new lumora::testing::QtPoolShutdown);

#include <gtest/gtest.h>

#include <QThreadPool>
#include <chrono>
#include <cstdio>

namespace lumora::testing {

class QtPoolShutdown : public ::testing::Environment {
 public:
  void TearDown() override {
    constexpr std::chrono::seconds bound{20};
    if (!QThreadPool::globalInstance()->waitForDone(
            static_cast<int>(std::chrono::milliseconds(bound).count()))) {
      std::fprintf(stderr,
                   "a thread of Qt's global pool was still busy after %llds; it is left to the "
                   "process end\n",
                   static_cast<long long>(bound.count()));
    }
  }
};

}  // namespace lumora::testing
