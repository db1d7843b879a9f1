// The item view against the photo service, its jobs run for real, through the whole root render
// and the program's caching image client: a photo opened from the grid, stepped with the arrow
// keys, made a favourite, added to a collection, and the way back to the grid. The frames are
// written next to the test program as item-view-<theme>.png and item-fallback-<theme>.png.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <string>

#include "item/item_fixture.hpp"
#include "lumora/core/state/library.hpp"
#include "lumora/core/state/operations.hpp"

namespace lumora::app {
namespace {

using testing::ItemViewFixture;
using testing::Pictures;

const char* theme_name(Theme theme) { return theme == Theme::White ? "white" : "dark"; }

void save_frame(uikit::TestWindow& window, const std::string& name) {
  const QString path =
      QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromStdString(name));
  EXPECT_TRUE(window.render().save(path, "PNG")) << path.toStdString();
}

TEST(ItemFlow, OpenStepFavouriteCollectAndBackToTheGrid) {
  for (const Theme theme : {Theme::White, Theme::Dark}) {
    SCOPED_TRACE(theme_name(theme));
    ItemViewFixture f(Pictures::FromService, {},
                      {fake_service::SeedCollection{.title = "Mountain trips"},
                       fake_service::SeedCollection{.title = "A title longer than sixteen"}});
    Lumora& view = f.view();
    uikit::TestWindow& window = *f.window;
    view.core.settings.theme = theme;
    ASSERT_TRUE(f.sign_in());
    ASSERT_EQ(view.core.state.collections.size(), 2u);
    f.frame();

    const Item first = f.listed(0);
    window.click({uikit::id("card", first.id)});
    ASSERT_TRUE(view.core.state.opened_item);
    EXPECT_EQ(view.core.state.opened_item->id, first.id);
    f.frame();
    ASSERT_NE(window.bounds({"item-show"}), std::nullopt);

    EXPECT_TRUE(window.press_keys("right"));
    const Item second = f.listed(1);
    ASSERT_EQ(view.core.state.opened_item->id, second.id);

    window.click({"favorite"});
    EXPECT_TRUE(is_favorite(view.core.state, second.id));

    window.click({"collectionize"});
    const std::uint64_t trips = view.core.state.collections[0].id;
    window.click({uikit::id("collect", trips)});
    EXPECT_TRUE(collection_contains_item(view.core.state, trips, second.id));
    EXPECT_TRUE(view.popups.collections_menu_open);

    // The photo, the author's avatar and the palette are in before the picture is taken.
    ASSERT_TRUE(f.frame_until([&] {
      return f.decoded(second.full_url) && !view.core.opened_item_palette.colors.empty() &&
             (!second.author || !second.author->photo_url || f.decoded(*second.author->photo_url));
    }));
    ASSERT_TRUE(f.settle());
    f.frame();
    window.move_to({"copy"});
    save_frame(window, std::string("item-view-") + theme_name(theme) + ".png");

    window.press({"preview"});
    window.release({"preview"});
    EXPECT_FALSE(view.popups.collections_menu_open);
    window.click({"back"});
    EXPECT_FALSE(view.core.state.opened_item);
    f.frame();
    EXPECT_EQ(window.bounds({"item-show"}), std::nullopt);
    EXPECT_NE(window.bounds({"main"}), std::nullopt);
    EXPECT_TRUE(view.frame.opened_item_image_urls.empty());
    EXPECT_FALSE(view.frame.band_image_urls.contains(second.full_url)) << "released by the grid";

    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.requests_for("/api/v2/favorites", "POST"), 1u);
    EXPECT_EQ(
        f.requests_for("/api/v2/collections/" + std::to_string(trips) + "/add_item.json", "POST"),
        1u);
  }
}

TEST(ItemFlow, FallbackPictures) {
  for (const Theme theme : {Theme::White, Theme::Dark}) {
    SCOPED_TRACE(theme_name(theme));
    ItemViewFixture f(Pictures::FromService);
    Lumora& view = f.view();
    view.core.settings.theme = theme;
    ASSERT_TRUE(f.sign_in());
    Item item = f.listed(2);
    const std::string base = f.service->base_url() + "/images/";
    item.full_url = base + "full/1.jpg";  // the service has no photo 1: 404
    if (theme == Theme::Dark) item.preview_url = base + "preview/1.jpg";
    (void)open_item(view.core.state, item);
    // The author's avatar is in the picture too.
    std::vector<std::string> pictures{item.full_url, item.preview_url};
    if (item.author && item.author->photo_url) pictures.push_back(*item.author->photo_url);
    ASSERT_TRUE(f.frame_until_settled(pictures));
    ASSERT_TRUE(f.settle());
    f.frame();
    EXPECT_NE(f.window->bounds({"preview-fallback"}), std::nullopt);
    save_frame(*f.window, std::string("item-fallback-") + theme_name(theme) + ".png");
  }
}

}  // namespace
}  // namespace lumora::app
