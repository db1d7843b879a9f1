// The grid builds only the cards of its render band; the others are stand-ins of their height.
// Laid out both ways, with every card built and with the stand-ins, the grid must be the same:
// every card box that is built, the band's pictures and the scroll height; and every card on
// screen is built.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "lumora/app/ui/grid/photo_grid.hpp"
#include "lumora/app/ui/widgets/theme.hpp"
#include "shell/test_view.hpp"
#include "uikit/scroll.hpp"

namespace lumora::app {
namespace {

using testing::TestView;
using ui::CardsBuilt;

struct Ratios {
  const char* name;
  std::function<std::optional<double>(std::size_t)> of;  // none: no ratio at all
};

const Ratios ratio_kinds[] = {
    {"landscape", [](std::size_t) { return 1.5; }},
    {"mixed, some missing",
     [](std::size_t i) -> std::optional<double> {
       if (i % 7 == 3) return std::nullopt;
       return 0.4 + static_cast<double>(i % 11) * 0.23;
     }},
    {"tiny, huge and infinite",
     [](std::size_t i) -> std::optional<double> {
       switch (i % 4) {
         case 0:
           return 1e-300;  // no positive float: the card keeps only its border
         case 1:
           return 1e30;
         case 2:
           return std::numeric_limits<double>::infinity();
         default:
           return 0.75;
       }
     }},
};

std::vector<Item> photos(std::size_t count, const Ratios& ratios) {
  std::vector<Item> items;
  for (std::size_t i = 0; i < count; ++i) {
    Item item;
    item.id = i + 1;
    item.preview_url = "https://img.test/preview/" + std::to_string(item.id) + ".jpg";
    item.full_url = "https://img.test/full/" + std::to_string(item.id) + ".jpg";
    item.preview_ratio = ratios.of(i);
    items.push_back(std::move(item));
  }
  return items;
}

// What a layout gives: the built cards' boxes, the band's pictures, the scroll extent.
struct Laid {
  std::map<std::uint64_t, uikit::Bounds> cards;
  std::set<std::uint64_t> pictured;  // cards holding their picture element
  float max_offset = 0;
};

Laid lay_out(TestView& t, CardsBuilt built, float scroll_y) {
  uikit::TestWindow& window = *t.window;
  window.set_render([&t, built](uikit::Cx& cx) -> uikit::Element& {
    const Lumora& view = t.view();
    const ui::ThemePalette& palette = ui::palette_for_theme(view.core.settings.theme);
    // Where the root render puts the grid: beside the 210 of the sidebar, inside "main".
    return cx.div().id("root").relative().size_full().child(
        cx.div().absolute().top(0).right(0).bottom(0).left(210).child(
            cx.div()
                .id("main")
                .absolute()
                .inset(0)
                .p(10)
                .overflow_y_scroll()
                .track_scroll(view.controls.grid_scroll_handle)
                .child(ui::build_photo_columns(cx, view, palette, built))));
  });
  t.view().controls.grid_scroll_handle.set_offset({0, scroll_y});
  window.layout();
  Laid laid;
  for (const Item& item : t.view().core.state.items) {
    if (auto bounds = window.bounds({"root", uikit::id("card", item.id)})) {
      laid.cards.emplace(item.id, *bounds);
      if (window.bounds({"root", uikit::id("card", item.id), uikit::id("select", item.id)})) {
        laid.pictured.insert(item.id);
      }
    }
  }
  laid.max_offset = t.view().controls.grid_scroll_handle.max_offset().height;
  return laid;
}

TEST(GridSpacers, TheGridIsTheSameWithStandInsForTheCardsOutOfTheBand) {
  const float widths[] = {960, 1101, 1280, 1600, 1900};
  const std::size_t lengths[] = {1, 7, 60, 500};
  const float offsets[] = {0, -1200, -9000.5f};
  for (const Ratios& ratios : ratio_kinds) {
    for (const float width : widths) {
      for (const std::size_t length : lengths) {
        for (const float offset : offsets) {
          SCOPED_TRACE(std::string(ratios.name) + ", " + std::to_string(width) + " wide, " +
                       std::to_string(length) + " photos, at " + std::to_string(offset));
          TestView t({}, testing::TestViewOptions{.viewport = {width, 1000}});
          t.view().core.state.signed_in = true;
          t.view().core.state.items = photos(length, ratios);
          // A first layout gives the scroll area its bounds, which the band is measured from.
          (void)lay_out(t, CardsBuilt::All, offset);
          const Laid all = lay_out(t, CardsBuilt::All, offset);
          const Laid band = lay_out(t, CardsBuilt::NearTheBand, offset);
          EXPECT_EQ(band.max_offset, all.max_offset);
          EXPECT_EQ(band.pictured, all.pictured);
          EXPECT_LE(band.cards.size(), all.cards.size());
          for (const auto& [id, bounds] : band.cards) {
            ASSERT_TRUE(all.cards.contains(id)) << id;
            EXPECT_EQ(bounds, all.cards.at(id)) << "card " << id;
          }
          // Every card whose picture the band shows is built.
          for (const std::uint64_t id : all.pictured) EXPECT_TRUE(band.cards.contains(id)) << id;
          // Every card on screen is built, with its picture.
          const uikit::Bounds screen{{210, 0}, {width - 210, 1000}};
          for (const auto& [id, bounds] : all.cards) {
            if (uikit::intersect(bounds, screen).size.height <= 0) continue;
            EXPECT_TRUE(band.cards.contains(id)) << "card " << id << " on screen is not built";
            EXPECT_TRUE(band.pictured.contains(id)) << "card " << id << " on screen has no picture";
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace lumora::app
