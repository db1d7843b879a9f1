#include "lumora/base/library_loads.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace lumora {
namespace {

using namespace std::chrono_literals;

// A load on another thread: whether it has been let through.
struct Loader {
  std::atomic<bool> through{false};
  std::thread thread{[this] {
    wait_for_library_loads();
    through = true;
  }};
  ~Loader() {
    if (thread.joinable()) thread.join();
  }
};

TEST(LibraryLoads, AHeldLoadWaitsForTheReleaseButNotOnTheHoldersThread) {
  { Loader unheld; }  // not held: through at once (the join returns)

  hold_library_loads(60s);
  wait_for_library_loads();  // the holder's own load goes first
  Loader held;
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(held.through);
  release_library_loads();
  held.thread.join();
  EXPECT_TRUE(held.through);
}

TEST(LibraryLoads, ALoadHeldPastTheBoundGoesOn) {
  hold_library_loads(20ms);
  Loader held;
  held.thread.join();  // the bound lets it through; nothing released it
  EXPECT_TRUE(held.through);
  release_library_loads();
}

}  // namespace
}  // namespace lumora
