#include <gtest/gtest.h>

#include "test_support/leak_check.hpp"
#include "test_support/qt_pool_shutdown.hpp"
#include "test_support/runtime_shutdown.hpp"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Torn down in the reverse order: the runtime's jobs may still hand work to Qt's pool.
  ::testing::AddGlobalTestEnvironment(new lumora::testing::QtPoolShutdown);
  ::testing::AddGlobalTestEnvironment(new lumora::testing::RuntimeShutdown);
  return lumora::testing::check_leaks_now(RUN_ALL_TESTS());
}
