// The item view's image area: the spinner while the full image loads, the preview with its
// caption when the full image fails, the text when the preview fails too (the service
// answering 404), and the context menu on a right press over the image only.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "item/item_fixture.hpp"
#include "lumora/app/ui/widgets/theme.hpp"
#include "lumora/core/state/operations.hpp"

namespace lumora::app {
namespace {

using testing::ItemViewFixture;
using testing::Pictures;

const std::string shown_id = std::to_string(testing::catalogue_photo_id(0));

// Keeps every request unanswered.
class HeldPictures final : public uikit::HttpClient {
 public:
  std::vector<uikit::HttpCallback> held;
  std::string user_agent() const override { return "held"; }
  std::optional<std::string> proxy() const override { return std::nullopt; }
  void send(uikit::HttpRequest, uikit::HttpCallback done) override {
    held.push_back(std::move(done));
  }
};

// On the service's pictures when it runs, else on the instant ones.
Item photo_with_images(const ItemViewFixture& f, const std::string& full,
                       const std::string& preview) {
  const std::string base = (f.service ? f.service->base_url() : "https://img.test") + "/images/";
  return Item{
      .id = testing::catalogue_photo_id(0), .preview_url = base + preview, .full_url = base + full};
}

const uikit::Element* only_child(const uikit::Element* element) {
  return element && element->first_child() && !element->first_child()->next_sibling()
             ? element->first_child()
             : nullptr;
}

TEST(ItemImage, SpinnerWhileTheFullImageLoads) {
  ItemViewFixture f;
  HeldPictures held;
  f.image_cache =
      std::make_unique<uikit::ImageCache>(&held, nullptr, f.image_ui, uikit::inline_runner());
  uikit::set_image_cache(*f.window, f.image_cache.get());
  (void)open_item(f.view().core.state, photo_with_images(f, "full/" + shown_id + ".jpg",
                                                         "preview/" + shown_id + ".jpg"));
  f.frame();
  const uikit::Bounds area = *f.window->bounds({"preview"});
  const uikit::Bounds spinner = *f.window->bounds({"preview", "spinner"});
  EXPECT_EQ(spinner.size, (uikit::Size{30, 30}));
  EXPECT_EQ(spinner.left() - area.left(), area.right() - spinner.right());
  EXPECT_EQ(spinner.top() - area.top(), area.bottom() - spinner.bottom());
  EXPECT_EQ(f.window->bounds({"preview-fallback"}), std::nullopt);
  held.held.clear();
  uikit::set_image_cache(*f.window, nullptr);
  f.image_cache.reset();
}

TEST(ItemImage, FallbacksWhenTheServiceAnswers404) {
  struct Row {
    const char* name;
    std::string full;
    std::string preview;
    bool fallback;
    bool unavailable_text;
  };
  const Row rows[] = {
      {"full image shown", "full/" + shown_id + ".jpg", "preview/" + shown_id + ".jpg", false,
       false},
      {"full image missing: the preview with its caption", "full/1.jpg",
       "preview/" + shown_id + ".jpg", true, false},
      {"both missing: the text under the caption", "full/1.jpg", "preview/1.jpg", true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ItemViewFixture f(Pictures::FromService);
    Lumora& view = f.view();
    view.core.state.signed_in = true;
    const Item item = photo_with_images(f, row.full, row.preview);
    (void)open_item(view.core.state, item);
    std::vector<std::string> urls{item.full_url};
    if (row.fallback) urls.push_back(item.preview_url);
    ASSERT_TRUE(f.frame_until_settled(urls));
    f.frame();
    const uikit::Element* preview = f.window->element({"preview"});
    ASSERT_NE(preview, nullptr);
    const uikit::Element* shown = only_child(preview);
    ASSERT_NE(shown, nullptr);
    if (!row.fallback) {
      EXPECT_EQ(shown->kind(), uikit::ElementKind::Img);
      EXPECT_EQ(shown->style().object_fit, uikit::ObjectFit::Contain);
      EXPECT_EQ(*f.window->bounds({"preview"}), (uikit::Bounds{{230, 60}, {950, 646}}))
          << "the arrived palette makes the strip";
      continue;
    }
    ASSERT_TRUE(shown->element_id());
    EXPECT_EQ(shown->element_id()->name, "preview-fallback");
    const uikit::Element* inner = shown->first_child();
    ASSERT_NE(inner, nullptr);
    const uikit::Element* caption_bar = inner->next_sibling();
    ASSERT_NE(caption_bar, nullptr);
    const uikit::Element* caption = caption_bar->first_child();
    ASSERT_NE(caption, nullptr);
    ASSERT_EQ(caption->first_child()->kind(), uikit::ElementKind::Text);
    EXPECT_EQ(static_cast<const uikit::Text*>(caption->first_child())->content(),
              "PREVIEW · OPEN ORIGINAL FOR FULL SIZE");
    EXPECT_EQ(caption->style().background, uikit::hexa(0x000000aa));
    EXPECT_EQ(caption_bar->style().inset.bottom, 8.f);
    if (!row.unavailable_text) {
      EXPECT_EQ(inner->kind(), uikit::ElementKind::Img);
      continue;
    }
    ASSERT_EQ(inner->kind(), uikit::ElementKind::Div);
    ASSERT_EQ(inner->first_child()->kind(), uikit::ElementKind::Text);
    EXPECT_EQ(static_cast<const uikit::Text*>(inner->first_child())->content(),
              "Photo can't be loaded, please open it's page");
  }
}

// The grid decodes a preview for its card; the item view, its full image missing, shows the
// same preview in a much larger box, which decodes it again at the size it needs there.
TEST(ItemImage, APreviewDecodedForItsCardIsDecodedAgainForTheItemView) {
  ItemViewFixture f(Pictures::FromService);
  Lumora& view = f.view();
  view.core.state.signed_in = true;
  view.core.state.has_more = false;
  Item item = photo_with_images(f, "full/1.jpg", "preview/" + shown_id + ".jpg");
  const fake_service::Photo& photo = *f.service->library().catalogue().find_photo(item.id);
  item.preview_width = photo.preview_width;  // the card's shape
  item.preview_height = photo.preview_height;
  view.core.state.items = {item};
  ASSERT_TRUE(f.frame_until_settled({item.preview_url}));
  auto preview = [&]() -> const uikit::Image* {
    const uikit::ImageEntry* entry = f.image_cache->find(uikit::image_source(item.preview_url));
    return entry && entry->image ? entry->image.get() : nullptr;
  };
  ASSERT_NE(preview(), nullptr);
  const QSize full = preview()->full_size();
  EXPECT_LT(preview()->bitmap().width(), full.width()) << "decoded no larger than its card";

  (void)open_item(view.core.state, item);
  ASSERT_TRUE(f.frame_until([&] { return preview() && preview()->bitmap().size() == full; }))
      << "the item view's box needs all of it";
  EXPECT_NE(f.window->element({"preview-fallback"}), nullptr);
}

TEST(ItemImage, RightPressOnTheImageOpensTheContextMenu) {
  ItemViewFixture f;
  Lumora& view = f.view();
  Item item = photo_with_images(f, "full/" + shown_id + ".jpg", "preview/" + shown_id + ".jpg");
  item.description = "sea";
  f.open(item);
  (void)f.kept_steps();
  f.window->right_press({"tag-strip"});
  f.window->mouse_down(uikit::Point{700, 790}, uikit::MouseButton::Right);  // the details bar
  f.window->mouse_up(uikit::Point{700, 790}, uikit::MouseButton::Right);
  EXPECT_TRUE(testing::steps_of<step::ShowMenu>(f.kept_steps()).empty());
  const uikit::Point at = f.window->center_of({"preview"});
  f.window->right_press({"preview"});
  EXPECT_EQ(testing::steps_of<step::ShowMenu>(f.kept_steps()),
            (std::vector<step::ShowMenu>{
                {.menu = MenuKind::Item,
                 .at = at,
                 .style = ui::menu_style(ui::palette_for_theme(Theme::Dark))}}));
  EXPECT_EQ(view.popups.context_menu_item, item);
}

}  // namespace
}  // namespace lumora::app
