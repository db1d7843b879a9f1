/*
 * Runs the tests and passes their result through check_leaks_now, whose return is the exit code.
 */
#include <gtest/gtest.h>

#include "test_support/leak_check.hpp"
#include "test_support/qt_pool_shutdown.hpp"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new lumora::testing::QtPoolShutdown);
  return lumora::testing::check_leaks_now(RUN_ALL_TESTS());
}
