/*
 * Checks merge_effects, which joins two Effects values into one. The lists are appended, first
 * before second, and clear_token is set if either side sets it. Of two tokens to store, the first
 * one wins.
 */
#include "lumora/core/state/effects.hpp"

#include <gtest/gtest.h>

#include "test_support/state_printers.hpp"

namespace lumora {
namespace {

// Both sides carry a token and entries, so a swapped order or a token taken from the wrong side
// shows.
TEST(MergeEffects, KeepsBothListsInOrderAndTheFirstToken) {
  const Effects first{.effects = {LoadBootstrap{.request = 1}},
                      .messages = {"one"},
                      .token_to_store = "first-token"};
  const Effects second{.effects = {LoadUserData{}},
                       .messages = {"two", "three"},
                       .token_to_store = "second-token",
                       .clear_token = true};
  const Effects expected{.effects = {LoadBootstrap{.request = 1}, LoadUserData{}},
                         .messages = {"one", "two", "three"},
                         .token_to_store = "first-token",
                         .clear_token = true};
  EXPECT_EQ(merge_effects(first, second), expected);
}

TEST(MergeEffects, TakesTheSecondTokenWhenTheFirstHasNone) {
  struct Row {
    const char* name;
    Effects first;
    Effects second;
    Effects expected;
  };
  // Merging with an empty value has to change nothing, whichever side is empty. The last row also
  // shows that message_effects sets a message and nothing else.
  const Row rows[] = {
      {"empty and empty", {}, {}, {}},
      {"token only in second", {}, {.token_to_store = "t"}, {.token_to_store = "t"}},
      {"clear only in first", {.clear_token = true}, {}, {.clear_token = true}},
      {"message constructor", message_effects("hi"), {}, {.messages = {"hi"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(merge_effects(row.first, row.second), row.expected);
  }
}

}  // namespace
}  // namespace lumora
