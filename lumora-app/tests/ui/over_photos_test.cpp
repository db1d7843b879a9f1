// What is drawn over the photos takes the mouse: a left click or a right press on a blank part
// of the top bar over scrolled photos, on the cover shown while a new list loads, or on a row
// of the item view's collections menu where it hangs over the photo, reaches nothing beneath:
// no photo opens and no photo menu shows.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "item/item_fixture.hpp"
#include "lumora/core/state/operations.hpp"
#include "ui/drawn_tree.hpp"

namespace lumora::app {
namespace {

using testing::DrawnTree;
using testing::ItemViewFixture;

// The drawn photos under a point: the grid's cards, and the item view's image.
std::vector<std::string> photos_at(const uikit::Window& window, uikit::Point point) {
  std::vector<std::string> found;
  const DrawnTree tree(window);
  for (const testing::DrawnNode& node : tree.nodes()) {
    const bool photo = node.id.starts_with("card#") || node.id == "preview";
    if (photo && node.bounds.contains(point)) found.push_back(node.id);
  }
  return found;
}

struct Press {
  const char* name;
  uikit::MouseButton button;
};

struct Cover {
  const char* name;
  // Brings the cover up over photos; the point to press.
  std::function<uikit::Point(ItemViewFixture&)> show;
};

TEST(OverPhotos, PressesOnWhatCoversThePhotosReachNothingBeneath) {
  const Cover covers[] = {
      {"the top bar between its controls, over scrolled photos",
       [](ItemViewFixture& f) {
         f.view().grid_scroll_handle.set_offset({0, -300});
         f.frame();
         const uikit::Bounds chips = *f.window->bounds({uikit::id("aspect", 3)});
         const uikit::Bounds search = *f.window->bounds({"search"});
         return uikit::Point{(chips.right() + search.left()) / 2, 22};
       }},
      {"the loading cover while a filter change loads",
       [](ItemViewFixture& f) {
         run_effects(f.view(), set_aspect_filter(f.view().state, Aspect::Square));
         f.frame();
         EXPECT_TRUE(f.view().state.loading);
         return f.window->center_of({uikit::id("card", f.view().state.items.at(4).id)});
       }},
      {"a row of the item view's collections menu over the photo",
       [](ItemViewFixture& f) {
         (void)open_item(f.view().state, f.listed(0));
         f.view().collections_menu_open = true;
         f.frame();
         const std::vector<Collection>& collections = f.view().state.collections;
         EXPECT_EQ(collections.size(), 4u);
         return f.window->center_of({uikit::id("collect", collections.back().id)});
       }},
  };
  const Press presses[] = {{"left click", uikit::MouseButton::Left},
                           {"right press", uikit::MouseButton::Right}};
  for (const Cover& cover : covers) {
    for (const Press& press : presses) {
      SCOPED_TRACE(std::string(cover.name) + ", " + press.name);
      ItemViewFixture f(testing::Pictures::Instant, {},
                        {{.title = "Trips"}, {.title = "Sea"}, {.title = "Sky"}, {.title = "Red"}});
      ASSERT_TRUE(f.sign_in());
      f.frame();
      const uikit::Point at = cover.show(f);
      ASSERT_FALSE(photos_at(*f.window, at).empty()) << "no photo beneath the point";
      const std::optional<Item> opened = f.view().state.opened_item;

      f.window->mouse_down(at, press.button, {});
      f.window->mouse_up(at, press.button, {});
      f.frame();
      EXPECT_EQ(f.view().state.opened_item, opened) << "a photo beneath opened";
      EXPECT_TRUE(f.platform.popups.empty()) << "a photo's menu opened";
    }
  }
}

}  // namespace
}  // namespace lumora::app
