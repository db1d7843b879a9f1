// The item view's image area: the spinner while the full image loads, the preview with its
// caption when the full image fails, the text when the preview fails too (the service
// answering 404), and the context menu on a right press over the image only.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "fake_service/fake_service.hpp"
#include "item/item_fixture.hpp"
#include "lumora/app/ui/widgets/theme.hpp"
#include "lumora/core/state/operations.hpp"
#include "uikit/test_support.hpp"

namespace lumora::app {
namespace {

using testing::ItemViewFixture;
using testing::Pictures;

// Each test picks the picture source that brings about the state it needs: requests held for ever,
// the loopback service with its 404s, hosts that hang, or the fixture's instant pictures. Pictures
// arrive only while frames and the image executor are run, so the tests pump with frame_until and
// then look at the drawn elements. A test that puts in its own image cache must take it off the
// window and destroy it before the client behind it goes. This id is worked out from the catalogue
// alone, so addresses can be built before a service starts.
const std::string shown_id = std::to_string(testing::catalogue_photo_id(0));

// Keeps every request unanswered.
class HeldPictures final : public uikit::HttpClient {
 public:
  // Keeping the callbacks, without ever calling them, leaves the pictures in their loading state.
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
  // The service's port is known only once it runs, so the base address is asked for on each call.
  const std::string base = (f.service ? f.service->base_url() : "https://img.test") + "/images/";
  return Item{
      .id = testing::catalogue_photo_id(0), .preview_url = base + preview, .full_url = base + full};
}

// Null for a null element, for one without children and for one with several, so a single null
// check by the caller covers all three.
const uikit::Element* only_child(const uikit::Element* element) {
  return element && element->first_child() && !element->first_child()->next_sibling()
             ? element->first_child()
             : nullptr;
}

TEST(ItemImage, SpinnerWhileTheFullImageLoads) {
  ItemViewFixture f;
  HeldPictures held;
  // The cache is replaced before the photo is opened, so that both of the photo's pictures are
  // asked of the held client.
  f.image_cache =
      std::make_unique<uikit::ImageCache>(&held, nullptr, f.image_ui, uikit::inline_runner());
  uikit::set_image_cache(*f.window, f.image_cache.get());
  (void)open_item(f.view().core.state, photo_with_images(f, "full/" + shown_id + ".jpg",
                                                         "preview/" + shown_id + ".jpg"));
  f.frame();
  const uikit::Bounds area = *f.window->bounds({"preview"});
  const uikit::Bounds spinner = *f.window->bounds({"preview", "spinner"});
  EXPECT_EQ(spinner.size, (uikit::Size{30, 30}));
  // Equal gaps on both sides, here and in the next check, mean that the spinner is centred
  // whatever the size of the area.
  EXPECT_EQ(spinner.left() - area.left(), area.right() - spinner.right());
  EXPECT_EQ(spinner.top() - area.top(), area.bottom() - spinner.bottom());
  EXPECT_EQ(f.window->bounds({"preview-fallback"}), std::nullopt);
  // The cache points at held, which is declared after the fixture and so destroyed before it. The
  // callbacks, the window's pointer and the cache are therefore let go here, in that order, and
  // not left to the fixture's destructor.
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
  // The service has no photo 1, so a path ending in 1.jpg is what makes a picture fail.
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
    // Set directly instead of through sign_in(): this test needs the service for its pictures, not
    // for an account.
    view.core.state.signed_in = true;
    const Item item = photo_with_images(f, row.full, row.preview);
    (void)open_item(view.core.state, item);
    std::vector<std::string> urls{item.full_url};
    // The preview is waited for only where it is expected to be drawn. A picture nobody asks for
    // has no cache entry, and frame_until_settled would run into its time-out.
    if (row.fallback) urls.push_back(item.preview_url);
    ASSERT_TRUE(f.frame_until_settled(urls));
    // The wait can end on the frame that saw the last picture settle; one more frame draws the
    // outcome.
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
    // The fallback has two children in a fixed order: the preview or its replacement text, then
    // the bar that holds the caption.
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
      // The preview has loaded in this row, so the first child is the picture itself; only when
      // both have failed is it a box with the text.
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
  // The id comes from a catalogue made with the same default seed and photo count as the
  // service's, so the lookup finds the photo.
  const fake_service::Photo& photo = *f.service->library().catalogue().find_photo(item.id);
  item.preview_width = photo.preview_width;  // the card's shape
  item.preview_height = photo.preview_height;
  // Listed but not opened yet: the first decode has to be the one for the grid's card.
  view.core.state.items = {item};
  ASSERT_TRUE(f.frame_until_settled({item.preview_url}));
  // Looks the entry up afresh on each call, since a second decode may put another image in its
  // place. Null until there is an image.
  auto preview = [&]() -> const uikit::Image* {
    const uikit::ImageEntry* entry = f.image_cache->find(uikit::image_source(item.preview_url));
    return entry && entry->image ? entry->image.get() : nullptr;
  };
  ASSERT_NE(preview(), nullptr);
  // Copied out, because the image it is read from may be replaced by the later decode. full_size()
  // is the picture's own size, bitmap() what was really decoded.
  const QSize full = preview()->full_size();
  EXPECT_LT(preview()->bitmap().width(), full.width()) << "decoded no larger than its card";

  (void)open_item(view.core.state, item);
  // The preview already counts as loaded from the card, so waiting for it to settle would end at
  // once. The wait is for the bitmap to reach the full size.
  ASSERT_TRUE(f.frame_until([&] { return preview() && preview()->bitmap().size() == full; }))
      << "the item view's box needs all of it";
  EXPECT_NE(f.window->element({"preview-fallback"}), nullptr);
}

// Counts by path alone: the listed addresses differ in their ?n= part, and those with the same
// path are to be counted together.
std::size_t requests_for(const fake_service::FakeService& host, const std::string& path) {
  std::size_t count = 0;
  for (const auto& request : host.requests()) count += request.path == path ? 1 : 0;
  return count;
}

// Previews whose host takes the connection and never answers, on screen in the grid: 8 on one
// host fill its turns, 16 on two hosts fill the images lane; then more previews are listed, on
// those hosts and on a third. Under a stall bound set short, the others load and the hung ones
// are asked again as they are drawn again. Then the photo of a hung host, opened while the hung
// previews hold every turn once more, loads: its request arrives beside all of them.
TEST(ItemImage, HungPreviewsOnScreenHoldUpNeitherTheOtherPreviewsNorTheOpenedPhoto) {
  using namespace std::chrono_literals;
  constexpr auto stall_bound = 2s;
  // Taken from the client's own limit, so that the hung previews fill a host's turns exactly, even
  // if the limit changes.
  constexpr std::size_t hung_per_host = net::max_transfers_per_host;
  constexpr std::size_t loading_per_host = 2;
  struct Row {
    const char* name;
    std::size_t hung_hosts;
  };
  const Row rows[] = {{"8 hung previews on one host", 1}, {"16 hung previews on two hosts", 2}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The fixture's jobs are only recorded here, so the pictures are the one thing that uses the
    // network.
    ItemViewFixture f;
    std::vector<std::unique_ptr<fake_service::FakeService>> hosts;
    // One gate shared by all the hosts, and nothing in the test opens it: a reply held on it stays
    // unanswered.
    auto never = std::make_shared<fake_service::Gate>();
    const std::string picture = uikit::png(12, 8);
    // Atomic, because a host's handler writes it while the test's thread reads it.
    std::atomic<std::size_t> connections_when_the_photo_came = 0;
    // Three hosts in both rows, with at most two of them hung, so there is always one whose
    // previews meet no hung request on their own host.
    for (int i = 0; i < 3; ++i) {
      // The hold limit is far above the 2 s stall bound, so it is the client that gives up on a
      // hung request and not the host that ends it.
      hosts.push_back(fake_service::FakeService::start({.threads = 48, .hold_limit = 120s}));
      ASSERT_TRUE(hosts.back());
      fake_service::FakeService& host = *hosts.back();
      host.route("GET", "/preview/hung.jpg",
                 fake_service::Reply{.content_type = "image/jpeg", .body = "", .hold = never});
      host.route("GET", "/preview/loads.png",
                 fake_service::Reply{.content_type = "image/png", .body = picture});
      // Notes how many connections the host has open at the moment the photo's request arrives,
      // which shows whether it had to wait for a turn.
      host.route("GET", "/full/photo.png",
                 [&connections_when_the_photo_came, &picture,
                  service = &host](const fake_service::RecordedRequest&) {
                   connections_when_the_photo_came = service->client_connections_open();
                   return fake_service::Reply{.content_type = "image/png", .body = picture};
                 });
    }
    auto images = net::HttpClient::build("item-test/1.0", net::Lane::Images, stall_bound);
    ASSERT_TRUE(images);
    http::CachingHttpClient client(nullptr, *images, "item-test/1.0");
    // Counts the requests still unanswered, so that the clean-up below can wait for them.
    testing::CountedPictures pictures(client);
    f.image_cache =
        std::make_unique<uikit::ImageCache>(&pictures, nullptr, f.image_ui, uikit::inline_runner());
    uikit::set_image_cache(*f.window, f.image_cache.get());
    // However the row ends: every request is let go, and has ended before the client goes.
    const std::shared_ptr<void> let_go(nullptr, [&](void*) {
      // This runs as the deleter of a shared_ptr that holds null, so it also runs when a failed
      // ASSERT returns early. Declared after the client and the counter, it runs before they are
      // destroyed. The executor is still pumped here, since answers are posted to it.
      uikit::set_image_cache(*f.window, nullptr);
      f.image_cache.reset();
      EXPECT_TRUE(testing::pump_images_until(f.image_ui, [&] { return pictures.idle(); }));
    });

    std::vector<Item> items;
    // The running number gives each item its own id and addresses, so the cache cannot merge two
    // of them: the ninth gets id 508 and ?n=8.
    auto list = [&](const fake_service::FakeService& host, const std::string& preview) {
      Item item;
      item.id = 500 + items.size();
      item.preview_url = host.base_url() + preview + "?n=" + std::to_string(items.size());
      item.full_url = host.base_url() + "/full/photo.png?n=" + std::to_string(items.size());
      item.preview_ratio = 1.5;
      item.source_id = 4;
      item.extension = "jpg";
      items.push_back(std::move(item));
    };
    auto asked = [&](const std::string& path, std::size_t times) {
      // The path and the count are captured by value, since the returned check outlives this
      // call's parameters. It holds once each hung host has had times * hung_per_host requests:
      // with 8 per host, 8 for the first round and 16 for the second.
      return [&, path, times] {
        for (std::size_t h = 0; h < row.hung_hosts; ++h) {
          if (requests_for(*hosts[h], path) < times * hung_per_host) return false;
        }
        return true;
      };
    };
    Lumora& view = f.view();
    view.core.state.has_more = false;
    // The hung previews are listed and asked for first, so that they already hold the turns when
    // the others are added.
    for (std::size_t h = 0; h < row.hung_hosts; ++h) {
      for (std::size_t i = 0; i < hung_per_host; ++i) list(*hosts[h], "/preview/hung.jpg");
    }
    view.core.state.items = items;
    f.frame();
    ASSERT_TRUE(f.frame_until(asked("/preview/hung.jpg", 1)));
    const std::size_t hung = items.size();
    // Two more on each of the three hosts: 8 + 6 = 14 items in the first row, 16 + 6 = 22 in the
    // second.
    for (const auto& host : hosts) {
      for (std::size_t i = 0; i < loading_per_host; ++i) list(*host, "/preview/loads.png");
    }
    view.core.state.items = items;
    f.frame();
    // A preview that is not drawn is never asked for, and the waits below would then fail for the
    // wrong reason.
    for (const Item& item : items) ASSERT_TRUE(f.cached(item.preview_url)) << "not on screen";

    EXPECT_TRUE(f.frame_until([&] {
      for (std::size_t i = hung; i < items.size(); ++i) {
        if (!f.decoded(items[i].preview_url)) return false;
      }
      return true;
    })) << "the other previews never loaded";
    // Besides showing the retry, this wait sets up the next step: the second round of hung
    // requests has to be under way when the photo is opened.
    EXPECT_TRUE(f.frame_until(asked("/preview/hung.jpg", 2)))
        << "the hung previews were not asked again";

    // The first item lies on the first host, which hangs in both rows, so its full image has to
    // get past the hung previews there.
    const Item& opened = items.front();
    f.open(opened);
    EXPECT_TRUE(f.frame_until([&] { return f.decoded(opened.full_url); }))
        << "the photo never loaded";
    // With 8 hung previews the photo's own connection is the ninth. Had it queued for one of their
    // turns, the host would have seen no more than 8.
    EXPECT_EQ(connections_when_the_photo_came.load(), hung_per_host + 1)
        << "the photo waited for a hung preview's turn";
    for (std::size_t i = 0; i < hung; ++i) EXPECT_FALSE(f.decoded(items[i].preview_url));
  }
}

TEST(ItemImage, RightPressOnTheImageOpensTheContextMenu) {
  ItemViewFixture f;
  Lumora& view = f.view();
  Item item = photo_with_images(f, "full/" + shown_id + ".jpg", "preview/" + shown_id + ".jpg");
  item.description = "sea";
  f.open(item);
  (void)f.kept_steps();
  // Right presses on the tag strip and on the details bar come first and must not ask for a menu.
  // The check after them also empties the kept steps, so the next one sees only the press on the
  // image.
  f.window->right_press({"tag-strip"});
  f.window->mouse_down(uikit::Point{700, 790}, uikit::MouseButton::Right);  // the details bar
  f.window->mouse_up(uikit::Point{700, 790}, uikit::MouseButton::Right);
  EXPECT_TRUE(testing::steps_of<step::ShowMenu>(f.kept_steps()).empty());
  // The menu is expected at the point pressed, which is the middle of the image area.
  const uikit::Point at = f.window->center_of({"preview"});
  f.window->right_press({"preview"});
  EXPECT_EQ(testing::steps_of<step::ShowMenu>(f.kept_steps()),
            (std::vector<step::ShowMenu>{
                {.menu = MenuKind::Item,
                 .at = at,
                 .style = ui::menu_style(ui::palette_for_theme(Theme::Dark))}}));
  // The photo is remembered along with the menu, so that a choice made later can apply to it.
  EXPECT_EQ(view.popups.context_menu_item, item);
}

}  // namespace
}  // namespace lumora::app
