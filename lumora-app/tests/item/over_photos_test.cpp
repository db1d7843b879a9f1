// What is drawn over the photos takes the mouse: a left click or a right press on a blank part
// of the top bar over scrolled photos, on the cover shown while a new list loads, or on a row
// of the item view's collections menu where it hangs over the photo, reaches nothing beneath:
// no photo opens and no photo menu shows. The bar and the cover let the wheel and the focus
// move pass.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "item/item_fixture.hpp"
#include "ui/drawn_tree.hpp"
#include "ui/view_steps.hpp"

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

const Cover top_bar_over_photos{
    "the top bar between its controls, over scrolled photos", [](ItemViewFixture& f) {
      f.view().controls.grid_scroll_handle.set_offset({0, -300});
      f.frame();
      const uikit::Bounds chips = *f.window->bounds({uikit::id("aspect", 3)});
      const uikit::Bounds search = *f.window->bounds({"search"});
      return uikit::Point{(chips.right() + search.left()) / 2, 22};
    }};
const Cover loading_cover{
    "the loading cover while a filter change loads", [](ItemViewFixture& f) {
      f.view().core.state.listing_url = "https://api.lumora.test/api/v2/endpoint.json";
      f.send(msg::ChooseAspect{Aspect::Square});
      f.frame();
      EXPECT_TRUE(f.view().core.state.loading);
      return f.window->center_of({uikit::id("card", f.view().core.state.items.at(4).id)});
    }};

// Photos enough to scroll under the bar, and four collections for the item view's menu.
void fill(ItemViewFixture& f) {
  f.view().core.state.items = testing::listed_photos(60);
  std::uint64_t id = 0;
  for (const char* title : {"Trips", "Sea", "Sky", "Red"}) {
    f.view().core.state.collections.push_back(Collection{.id = ++id, .title = title});
  }
  f.frame();
}

TEST(OverPhotos, PressesOnWhatCoversThePhotosReachNothingBeneath) {
  const Cover covers[] = {
      top_bar_over_photos,
      loading_cover,
      {"a row of the item view's collections menu over the photo",
       [](ItemViewFixture& f) {
         f.open(f.listed(0));
         f.view().popups.collections_menu_open = true;
         f.frame();
         const std::vector<Collection>& collections = f.view().core.state.collections;
         EXPECT_EQ(collections.size(), 4u);
         return f.window->center_of({uikit::id("collect", collections.back().id)});
       }},
  };
  const Press presses[] = {{"left click", uikit::MouseButton::Left},
                           {"right press", uikit::MouseButton::Right}};
  for (const Cover& cover : covers) {
    for (const Press& press : presses) {
      SCOPED_TRACE(std::string(cover.name) + ", " + press.name);
      ItemViewFixture f;
      fill(f);
      const uikit::Point at = cover.show(f);
      ASSERT_FALSE(photos_at(*f.window, at).empty()) << "no photo beneath the point";
      const std::optional<Item> opened = f.view().core.state.opened_item;
      (void)f.kept_steps();

      f.window->mouse_down(at, press.button, {});
      f.window->mouse_up(at, press.button, {});
      f.frame();
      EXPECT_EQ(f.view().core.state.opened_item, opened) << "a photo beneath opened";
      EXPECT_TRUE(testing::steps_of<step::ShowMenu>(f.kept_steps()).empty())
          << "a photo's menu opened";
    }
  }
}

// The bar and the cover keep the presses, not the wheel: it scrolls the photos beneath. And a
// press there takes the focus from the search box as a press on the photos does.
TEST(OverPhotos, TheWheelAndTheFocusMovePassWhatCoversThePhotos) {
  for (const Cover& cover : {top_bar_over_photos, loading_cover}) {
    SCOPED_TRACE(cover.name);
    {
      ItemViewFixture f;
      fill(f);
      const uikit::Point at = cover.show(f);
      const float before = f.view().controls.grid_scroll_handle.offset().y;
      f.window->wheel(at, uikit::WheelDelta{{0, -100}, {}});
      f.frame();
      EXPECT_EQ(f.view().controls.grid_scroll_handle.offset().y, before - 100);
    }
    {
      ItemViewFixture f;
      fill(f);
      const uikit::Point at = cover.show(f);
      f.view().controls.search_input.focus(*f.window);
      f.frame();
      ASSERT_TRUE(f.view().controls.search_input.is_focused(*f.window));
      f.window->mouse_down(at, uikit::MouseButton::Left, {});
      f.window->mouse_up(at, uikit::MouseButton::Left, {});
      f.frame();
      EXPECT_FALSE(f.view().controls.search_input.is_focused(*f.window));
    }
  }
}

}  // namespace
}  // namespace lumora::app
