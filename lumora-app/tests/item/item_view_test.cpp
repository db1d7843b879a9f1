// The item view's frame and its bookkeeping on a change of photo: the sections in paint order,
// the image URLs kept and released, and the palette asked for once per photo.

#include <gtest/gtest.h>

#include <future>
#include <set>
#include <string>
#include <vector>

#include "item/item_fixture.hpp"
#include "lumora/app/ui/item/item_view.hpp"
#include "lumora/core/state/operations.hpp"

namespace lumora::app {
namespace {

using namespace std::chrono_literals;
using testing::ItemViewFixture;
using testing::pump_until;

const std::uint64_t id_a = testing::catalogue_photo_id(0);
const std::uint64_t id_b = testing::catalogue_photo_id(1);

// A photo with pictures on the service: its own full image, the preview of `preview_of`, and
// the given author's photo when there is one.
Item photo_on(const ItemViewFixture& f, std::uint64_t id, std::uint64_t preview_of,
              std::optional<std::uint64_t> author = std::nullopt) {
  const std::string base = f.service->base_url() + "/images/";
  Item item{.id = id,
            .preview_url = base + "preview/" + std::to_string(preview_of) + ".jpg",
            .full_url = base + "full/" + std::to_string(id) + ".jpg"};
  if (author) {
    item.author =
        Author{.name = "Ada", .photo_url = base + "authors/" + std::to_string(*author) + ".jpg"};
  }
  return item;
}

bool decoded(const ItemViewFixture& f, const std::string& url) {
  const uikit::ImageEntry* entry = f.image_cache->find(uikit::image_source(url));
  return entry && entry->state == uikit::LoadState::Loaded;
}

void open(ItemViewFixture& f, Item item) {
  Lumora& view = f.view();
  (void)open_item(view.state, std::move(item));
  f.frame();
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
    view.state.signed_in = true;
    Item item = photo_on(f, id_a, id_a);
    item.description = row.description;
    open(f, item);
    ASSERT_TRUE(f.settle());
    // The colours stand for a palette that has arrived.
    view.opened_item_palette.colors = row.colors;
    f.frame();
    const std::string sections = f.child_lines("#item-show");
    EXPECT_EQ(sections, row.outline);
  }
}

TEST(ItemView, ImageUrlsAreKeptAndReleasedPerPhoto) {
  ItemViewFixture f;
  Lumora& view = f.view();
  view.state.signed_in = true;
  const Item a = photo_on(f, id_a, id_a, 7);
  const Item b = photo_on(f, id_b, id_a);  // shares a's preview, has no author photo
  // Everything a and b show is decoded, so a release shows as a missing entry.
  for (const Item& item : {a, b}) {
    for (const std::string& url : {item.full_url, item.preview_url}) {
      (void)f.image_cache->request(uikit::image_source(url));
    }
  }
  (void)f.image_cache->request(uikit::image_source(*a.author->photo_url));
  f.image_ui.run_pending();

  open(f, a);
  const std::vector<std::string> a_urls{a.full_url, a.preview_url, *a.author->photo_url};
  EXPECT_EQ(view.opened_item_image_urls, a_urls);
  EXPECT_EQ(view.band_image_urls, std::set<std::string>(a_urls.begin(), a_urls.end()));

  f.frame();  // the same photo again
  EXPECT_EQ(view.opened_item_image_urls, a_urls);
  for (const std::string& url : a_urls) EXPECT_TRUE(f.cached(url)) << url;

  open(f, b);
  EXPECT_EQ(view.opened_item_image_urls, (std::vector<std::string>{b.full_url, b.preview_url}));
  EXPECT_EQ(view.band_image_urls, (std::set<std::string>{b.full_url, b.preview_url}));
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
  ASSERT_TRUE(f.sign_in());
  f.frame();
  const std::set<std::string> grid_band = view.band_image_urls;
  const Item first = f.listed(0);
  const Item second = f.listed(1);
  const Item third = f.listed(2);
  for (const Item* item : {&first, &second, &third}) {
    ASSERT_TRUE(grid_band.contains(item->preview_url)) << item->id;
    ASSERT_TRUE(decoded(f, item->preview_url)) << item->id;
  }

  window.click({uikit::id("card", first.id)});
  f.frame();
  ASSERT_TRUE(f.cached(first.full_url));
  for (const char* key : {"right", "right", "left"}) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(window.press_keys(key));
    f.frame();
    for (const std::string& url : grid_band) {
      EXPECT_TRUE(view.band_image_urls.contains(url)) << url;
      EXPECT_TRUE(decoded(f, url)) << url;
    }
  }
  ASSERT_EQ(view.state.opened_item->id, second.id);
  // What the item view loaded itself does go.
  EXPECT_FALSE(f.cached(first.full_url));
  EXPECT_FALSE(f.cached(third.full_url));
  EXPECT_FALSE(view.band_image_urls.contains(third.full_url));
  EXPECT_TRUE(f.cached(second.full_url));

  window.click({"back"});
  ASSERT_FALSE(view.state.opened_item);
  window.frame();  // the grid's first frame, before any decode could run
  EXPECT_EQ(view.band_image_urls, grid_band);
  for (const std::string& url : grid_band) EXPECT_TRUE(decoded(f, url)) << url;
  EXPECT_FALSE(f.cached(second.full_url)) << "released by the grid";
}

TEST(ItemView, ReopeningAfterTheGridAddsTheUrlsAgainWithoutAPaletteRequest) {
  ItemViewFixture f;
  Lumora& view = f.view();
  view.state.signed_in = true;
  const Item a = photo_on(f, id_a, id_a);
  open(f, a);
  ASSERT_TRUE(f.settle());
  const std::string preview_path = f.path_of(a.preview_url);
  EXPECT_EQ(f.requests_for(preview_path), 1u);
  ASSERT_FALSE(view.opened_item_palette.colors.empty()) << "the service's preview has colours";
  const OpenedItemPalette palette = view.opened_item_palette;

  (void)close_item(view.state);
  f.frame();  // the grid empties the kept list
  EXPECT_TRUE(view.opened_item_image_urls.empty());
  open(f, a);
  ASSERT_TRUE(f.settle());
  EXPECT_EQ(view.opened_item_image_urls, (std::vector<std::string>{a.full_url, a.preview_url}));
  EXPECT_TRUE(view.band_image_urls.contains(a.full_url));
  EXPECT_EQ(f.requests_for(preview_path), 1u);
  EXPECT_EQ(view.opened_item_palette, palette) << "the earlier colours show again";
  EXPECT_NE(f.window->bounds({uikit::id("swatch", 0)}), std::nullopt);
}

TEST(ItemView, PaletteIsAskedForOnlyWhenThePhotoChanges) {
  ItemViewFixture f;
  Lumora& view = f.view();
  view.state.signed_in = true;
  const Item a = photo_on(f, id_a, id_a);
  const Item b = photo_on(f, id_b, id_b);
  const auto asked = [&] {
    return std::vector<std::size_t>{f.requests_for(f.path_of(a.preview_url)),
                                    f.requests_for(f.path_of(b.preview_url))};
  };
  open(f, a);
  EXPECT_EQ(view.opened_item_palette.owner, a.id);
  f.frame();
  f.frame();
  ASSERT_TRUE(f.settle());
  EXPECT_EQ(asked(), (std::vector<std::size_t>{1, 0}));
  open(f, b);
  EXPECT_EQ(view.opened_item_palette, (OpenedItemPalette{.colors = {}, .owner = b.id}))
      << "emptied at once";
  ASSERT_TRUE(f.settle());
  open(f, a);
  ASSERT_TRUE(f.settle());
  EXPECT_EQ(asked(), (std::vector<std::size_t>{2, 1})) << "a again after b asks anew";
}

TEST(ItemView, LateAnswerForTheEarlierPhotoIsDropped) {
  // The service holds its answer for a's preview until b's palette has arrived.
  auto b_shown = std::make_shared<std::promise<void>>();
  std::shared_future<void> b_shown_future = b_shown->get_future().share();
  fake_service::PhotoServiceOptions options;
  options.on_request = [b_shown_future](const fake_service::RecordedRequest& request) {
    if (request.path == "/images/preview/" + std::to_string(id_a) + ".jpg")
      (void)b_shown_future.wait_for(10s);
  };
  ItemViewFixture f(testing::Pictures::Instant, options);
  Lumora& view = f.view();
  view.state.signed_in = true;
  const Item a = photo_on(f, id_a, id_a);
  const Item b = photo_on(f, id_b, id_b);
  const auto& catalogue = f.service->library().catalogue();
  ASSERT_NE(catalogue.find_photo(id_a)->palette, catalogue.find_photo(id_b)->palette);

  open(f, a);
  open(f, b);
  ASSERT_TRUE(pump_until(*f.executor, [&] { return !view.opened_item_palette.colors.empty(); }));
  const OpenedItemPalette shown = view.opened_item_palette;
  EXPECT_EQ(shown.owner, b.id);
  b_shown->set_value();
  ASSERT_TRUE(f.settle());
  EXPECT_EQ(view.opened_item_palette, shown);
}

}  // namespace
}  // namespace lumora::app
