#pragma once

// Waits for Qt's global thread pool and the kit's own once a test program's tests ran; a pool
// that is done joins its threads, so none is still going when the leak check runs at exit. A
// job still busy at the bound is reported and left to the process end: the run does not fail.
//
//   ::testing::AddGlobalTestEnvironment(new lumora::testing::QtPoolShutdown);

#include <gtest/gtest.h>

#include <QThreadPool>
#include <chrono>
#include <cstdio>

#include "uikit/executor.hpp"

namespace lumora::testing {

class QtPoolShutdown : public ::testing::Environment {
 public:
  void TearDown() override {
    constexpr std::chrono::seconds bound{20};
    const bool kit_done = uikit::wait_for_thread_pool(bound);
    const bool qt_done = QThreadPool::globalInstance()->waitForDone(
        static_cast<int>(std::chrono::milliseconds(bound).count()));
    if (!kit_done || !qt_done) {
      std::fprintf(stderr,
                   "a thread of a pool was still busy after %llds; it is left to the "
                   "process end\n",
                   static_cast<long long>(bound.count()));
    }
  }
};

}  // namespace lumora::testing
