/*
 * Checks that a Result holds either a value or an Error, with an int function that fails on odd
 * input, a move-only value and the void case.
 */
#include "lumora/base/result.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace lumora {
namespace {

Result<int> half(int n) {
  if (n % 2 != 0) return fail(Error{"odd"});
  return n / 2;
}

TEST(Result, CarriesValueOrError) {
  EXPECT_EQ(*half(8), 4);
  EXPECT_FALSE(half(3).has_value());
  EXPECT_EQ(half(3).error().message, "odd");
  EXPECT_EQ(half(3).value_or(-1), -1);
  EXPECT_EQ(half(8).value_or(-1), 4);
}

TEST(Result, MovesOnlyValuesAndVoid) {
  Result<std::unique_ptr<int>> owned = std::make_unique<int>(7);
  // Moving the Result lets the dereference give an rvalue; a unique_ptr cannot be copied out.
  std::unique_ptr<int> taken = *std::move(owned);
  EXPECT_EQ(*taken, 7);

  Result<void> ok;
  Result<void> failed = fail(Error{"disk full"});
  EXPECT_TRUE(ok.has_value());
  EXPECT_EQ(failed.error().message, "disk full");
}

}  // namespace
}  // namespace lumora
