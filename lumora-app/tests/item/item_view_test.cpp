// The item view's frame and its bookkeeping on a change of photo: the sections in paint order,
// the image URLs kept and released, and the palette asked for once per photo.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "item/item_fixture.hpp"
#include "lumora/app/ui/item/item_view.hpp"
#include "lumora/core/state/operations.hpp"

namespace lumora::app {
namespace {

using testing::ItemViewFixture;
using testing::steps_of;

constexpr std::uint64_t id_a = 501;
constexpr std::uint64_t id_b = 502;

// A photo with its own full image, the preview of `preview_of`, and the given author's photo
// when there is one.
Item photo_on(std::uint64_t id, std::uint64_t preview_of,
              std::optional<std::uint64_t> author = std::nullopt) {
  const std::string base = "https://img.test/";
  Item item{.id = id,
            .preview_url = base + "preview/" + std::to_string(preview_of) + ".jpg",
            .full_url = base + "full/" + std::to_string(id) + ".jpg"};
  if (author) {
    item.author =
        Author{.name = "Ada", .photo_url = base + "authors/" + std::to_string(*author) + ".jpg"};
  }
  return item;
}

// The palettes the frames asked for since the last look, by photo.
std::vector<std::uint64_t> palettes_asked(ItemViewFixture& f) {
  std::vector<std::uint64_t> ids;
  for (const step::FetchPalette& fetch : steps_of<step::FetchPalette>(f.kept_steps())) {
    ids.push_back(fetch.photo_id);
  }
  return ids;
}

TEST(ItemView, SectionsInPaintOrderAndTheImageAreaAboveTheStrip) {
  struct Row {
    const char* name;
    std::optional<std::string> description;
    std::vector<PaletteColor> colors;
    const char* outline;
  };
  const Row rows[] = {
      {"no tags, no colours: no strip",
       std::nullopt,
       {},
       "div #preview [230,60 950x680]\n"
       "div [210,755 990x45]\n"
       "div #item-nav [210,0 990x45]\n"},
      {"tags",
       "sunset, beach",
       {},
       "div #preview [230,60 950x646]\n"
       "div #tag-strip [210,721 990x34]\n"
       "div [210,755 990x45]\n"
       "div #item-nav [210,0 990x45]\n"},
      {"colours only",
       std::nullopt,
       {{1, 2, 3}},
       "div #preview [230,60 950x646]\n"
       "div #tag-strip [210,721 990x34]\n"
       "div [210,755 990x45]\n"
       "div #item-nav [210,0 990x45]\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ItemViewFixture f;
    Lumora& view = f.view();
    Item item = photo_on(id_a, id_a);
    item.description = row.description;
    f.open(item);
    // The colours stand for a palette that has arrived.
    f.send(msg::PaletteFetched{.photo_id = id_a, .colors = row.colors});
    f.frame();
    EXPECT_EQ(view.core.opened_item_palette.colors, row.colors);
    const std::string sections = f.child_lines("#item-show");
    EXPECT_EQ(sections, row.outline);
  }
}

TEST(ItemView, ImageUrlsAreKeptAndReleasedPerPhoto) {
  ItemViewFixture f;
  Lumora& view = f.view();
  const Item a = photo_on(id_a, id_a, 7);
  const Item b = photo_on(id_b, id_a);  // shares a's preview, has no author photo
  // Everything a and b show is decoded, so a release shows as a missing entry.
  for (const Item& item : {a, b}) {
    for (const std::string& url : {item.full_url, item.preview_url}) {
      (void)f.image_cache->request(uikit::image_source(url));
    }
  }
  (void)f.image_cache->request(uikit::image_source(*a.author->photo_url));
  f.image_ui.run_pending();
  f.view().core.state.items.clear();  // no grid band under the view
  f.frame();
  (void)f.kept_steps();

  f.open(a);
  const std::vector<std::string> a_urls{a.full_url, a.preview_url, *a.author->photo_url};
  EXPECT_EQ(view.frame.opened_item_image_urls, a_urls);
  EXPECT_EQ(view.frame.band_image_urls, std::set<std::string>(a_urls.begin(), a_urls.end()));
  EXPECT_TRUE(steps_of<step::ReleaseImages>(f.kept_steps()).empty());

  f.frame();  // the same photo again
  EXPECT_EQ(view.frame.opened_item_image_urls, a_urls);
  for (const std::string& url : a_urls) EXPECT_TRUE(f.cached(url)) << url;

  f.open(b);
  EXPECT_EQ(view.frame.opened_item_image_urls,
            (std::vector<std::string>{b.full_url, b.preview_url}));
  EXPECT_EQ(view.frame.band_image_urls, (std::set<std::string>{b.full_url, b.preview_url}));
  EXPECT_EQ(steps_of<step::ReleaseImages>(f.kept_steps()),
            (std::vector<step::ReleaseImages>{{{a.full_url, *a.author->photo_url}}}));
  EXPECT_FALSE(f.cached(a.full_url));
  EXPECT_FALSE(f.cached(*a.author->photo_url));
  EXPECT_TRUE(f.cached(a.preview_url)) << "the shared preview stays";
  EXPECT_TRUE(f.cached(b.full_url));
}

// The grid's band holds the previews of the first cards; stepping through them in the item view
// must release only the pictures it loaded itself, so the cards are still drawn on the way back.
TEST(ItemView, StepsAwayLeaveThePreviewsTheGridHolds) {
  ItemViewFixture f;
  Lumora& view = f.view();
  uikit::TestWindow& window = *f.window;
  f.frame();
  const std::set<std::string> grid_band = view.frame.band_image_urls;
  const Item first = f.listed(0);
  const Item second = f.listed(1);
  const Item third = f.listed(2);
  for (const Item* item : {&first, &second, &third}) {
    ASSERT_TRUE(grid_band.contains(item->preview_url)) << item->id;
    ASSERT_TRUE(f.decoded(item->preview_url)) << item->id;
  }

  window.click({uikit::id("card", first.id)});
  f.frame();
  ASSERT_TRUE(f.cached(first.full_url));
  for (const char* key : {"right", "right", "left"}) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(window.press_keys(key));
    f.frame();
    for (const std::string& url : grid_band) {
      EXPECT_TRUE(view.frame.band_image_urls.contains(url)) << url;
      EXPECT_TRUE(f.decoded(url)) << url;
    }
  }
  ASSERT_EQ(view.core.state.opened_item->id, second.id);
  // What the item view loaded itself does go.
  EXPECT_FALSE(f.cached(first.full_url));
  EXPECT_FALSE(f.cached(third.full_url));
  EXPECT_FALSE(view.frame.band_image_urls.contains(third.full_url));
  EXPECT_TRUE(f.cached(second.full_url));

  window.click({"back"});
  ASSERT_FALSE(view.core.state.opened_item);
  window.frame();  // the grid's first frame, before any decode could run
  f.take_steps();
  EXPECT_EQ(view.frame.band_image_urls, grid_band);
  for (const std::string& url : grid_band) EXPECT_TRUE(f.decoded(url)) << url;
  EXPECT_FALSE(f.cached(second.full_url)) << "released by the grid";
}

TEST(ItemView, ReopeningAfterTheGridAddsTheUrlsAgainWithoutAPaletteRequest) {
  ItemViewFixture f;
  Lumora& view = f.view();
  const Item a = photo_on(id_a, id_a);
  f.open(a);
  EXPECT_EQ(palettes_asked(f), (std::vector<std::uint64_t>{id_a}));
  f.send(msg::PaletteFetched{.photo_id = id_a,
                             .colors = std::vector<PaletteColor>{{200, 10, 10}, {10, 10, 200}}});
  const OpenedItemPalette palette = view.core.opened_item_palette;
  ASSERT_EQ(palette.colors.size(), 2u);

  (void)close_item(view.core.state);
  f.frame();  // the grid empties the kept list
  EXPECT_TRUE(view.frame.opened_item_image_urls.empty());
  f.open(a);
  EXPECT_EQ(view.frame.opened_item_image_urls,
            (std::vector<std::string>{a.full_url, a.preview_url}));
  EXPECT_TRUE(view.frame.band_image_urls.contains(a.full_url));
  EXPECT_TRUE(palettes_asked(f).empty());
  EXPECT_EQ(view.core.opened_item_palette, palette) << "the earlier colours show again";
  EXPECT_NE(f.window->bounds({uikit::id("swatch", 0)}), std::nullopt);
}

TEST(ItemView, PaletteIsAskedForOnlyWhenThePhotoChanges) {
  ItemViewFixture f;
  Lumora& view = f.view();
  const Item a = photo_on(id_a, id_a);
  const Item b = photo_on(id_b, id_b);
  f.open(a);
  EXPECT_EQ(view.core.opened_item_palette.owner, a.id);
  f.frame();
  f.frame();
  EXPECT_EQ(steps_of<step::FetchPalette>(f.kept_steps()),
            (std::vector<step::FetchPalette>{{.photo_id = a.id, .preview_url = a.preview_url}}));
  f.send(msg::PaletteFetched{.photo_id = id_a, .colors = std::vector<PaletteColor>{{1, 2, 3}}});
  f.open(b);
  EXPECT_EQ(view.core.opened_item_palette, (OpenedItemPalette{.colors = {}, .owner = b.id}))
      << "emptied at once";
  f.open(a);
  EXPECT_EQ(palettes_asked(f), (std::vector<std::uint64_t>{id_b, id_a}))
      << "a again after b asks anew";
}

TEST(ItemView, LateAnswerForTheEarlierPhotoIsDropped) {
  ItemViewFixture f;
  Lumora& view = f.view();
  const Item a = photo_on(id_a, id_a);
  const Item b = photo_on(id_b, id_b);
  f.open(a);
  f.open(b);
  EXPECT_EQ(palettes_asked(f), (std::vector<std::uint64_t>{id_a, id_b}));
  // b's answer comes first, then a's, which no longer belongs to the shown photo.
  f.send(msg::PaletteFetched{.photo_id = id_b, .colors = std::vector<PaletteColor>{{0, 0, 255}}});
  const OpenedItemPalette shown = view.core.opened_item_palette;
  EXPECT_EQ(shown, (OpenedItemPalette{.colors = {{0, 0, 255}}, .owner = b.id}));
  f.send(msg::PaletteFetched{.photo_id = id_a, .colors = std::vector<PaletteColor>{{255, 0, 0}}});
  EXPECT_EQ(view.core.opened_item_palette, shown);
}

}  // namespace
}  // namespace lumora::app
