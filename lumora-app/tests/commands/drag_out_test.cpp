// A card drag asks for the files of the photos it carries, as they are listed now. What the
// jobs do with them (and the wait when the files are collected) runs on the network runtime:
// tests/shell/drag_out_files_test.cpp.

#include <gtest/gtest.h>

#include <vector>

#include "shell/commands_fixture.hpp"

namespace lumora::app {
namespace {

using testing::CommandView;
using testing::effects_of;
using testing::photo;

TEST(StartCardDrag, PreparesTheListedPhotosInTheDragsOrder) {
  CommandView c;
  c.state().items = {photo(1), photo(2), photo(3)};
  c.state().items[2].description = "as listed now";
  EXPECT_EQ(c.t.update(msg::StartCardDrag{{3, 99, 1}}),
            effects_of(step::PrepareDragOut{{c.state().items[2], photo(1)}}))
      << "99 is not listed";
  EXPECT_TRUE(c.t.update(msg::StartCardDrag{{99}}).empty());
  EXPECT_TRUE(c.t.update(msg::StartCardDrag{}).empty());
}

}  // namespace
}  // namespace lumora::app
