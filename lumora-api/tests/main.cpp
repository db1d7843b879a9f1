/*
 * Runs all tests; GoogleTest owns and deletes the environment registered first.
 */
#include <gtest/gtest.h>

#include "test_support/runtime_shutdown.hpp"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new lumora::testing::RuntimeShutdown);
  return RUN_ALL_TESTS();
}
