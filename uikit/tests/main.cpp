#include <gtest/gtest.h>

#include "test_support/qt_pool_shutdown.hpp"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new lumora::testing::QtPoolShutdown);
  return RUN_ALL_TESTS();
}
