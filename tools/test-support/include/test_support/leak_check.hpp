#pragma once

// Looks for leaks once a test program's tests ran and its environments were torn down, while
// every thread still left is idle. At exit, static destructors end threads (Qt's, GLib's) while
// the leak checker stops the world, and stopping a thread that is ending crashes the checker.
//
//   return lumora::testing::check_leaks_now(RUN_ALL_TESTS());

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace lumora::testing {

inline int check_leaks_now(int status) {
#if defined(__SANITIZE_ADDRESS__)
  __lsan_do_leak_check();  // a leak ends the program here; the check at exit is then skipped
#endif
  return status;
}

}  // namespace lumora::testing
