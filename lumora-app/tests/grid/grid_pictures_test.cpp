// The grid with the fake photo service's feed and pictures, its jobs run for real and its
// pictures through the program's caching image client: the previews are painted inside their
// cards at two window widths, and the drag preview of a card. The frames are written next to
// the test program as grid-<width>.png.

#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fake_service/photo_service.hpp"
#include "grid/grid_fixture.hpp"
#include "lumora/app/assets/embedded_assets.hpp"
#include "lumora/app/http/caching_http_client.hpp"
#include "lumora/app/ui/widgets/drag_preview.hpp"
#include "lumora/core/updates/release_check.hpp"
#include "test_support/files.hpp"
#include "ui/root_view_fixture.hpp"
#include "uikit/drag.hpp"
#include "uikit/drag_data.hpp"

namespace lumora::app {
namespace {

using namespace std::chrono_literals;
using testing::GridFixture;

// The grid's jobs run on the network runtime, against the service.
GridFixture served_grid(uikit::Size viewport, uikit::HttpClient& pictures) {
  return GridFixture(viewport, &pictures, {.jobs = testing::Jobs::OnRuntime});
}

// The service's feed and pictures, through a caching client in a folder of its own.
struct ServedPictures {
  std::unique_ptr<fake_service::PhotoService> service =
      fake_service::PhotoService::start(fake_service::PhotoServiceConfig{.photo_count = 60});
  lumora::testing::TempDir cache_folder;
  std::optional<http::CachingHttpClient> pictures;

  ServedPictures() {
    auto http = net::HttpClient::build("test-agent/1.0");
    if (http) {
      pictures.emplace(std::make_shared<const std::filesystem::path>(cache_folder.path()), *http,
                       "test-agent/1.0");
    }
  }
  bool ready() const { return service && pictures; }

  // The first page shown in the grid, the items at the `selected` places selected, and every
  // picture of the band decoded, within a bound.
  // The first page alone (the frames ask for no other).
  ::testing::AssertionResult show_first_page(GridFixture& grid,
                                             const std::vector<std::size_t>& selected) {
    Lumora& view = grid.view();
    AppState& state = view.core.state;
    auto client = new_api_client_with_base(service->base_url(), app_user_agent());
    if (!client) return ::testing::AssertionFailure() << "no client";
    grid.t.services().api_client = *client;
    grid.t.send(msg::ShowAll{});
    if (!grid.t.pump_until([&] { return !state.loading; }))
      return ::testing::AssertionFailure() << "the feed did not come";
    if (state.items.size() != 30u)
      return ::testing::AssertionFailure() << state.items.size() << " items";
    state.has_more = false;
    for (const std::size_t i : selected) state.selection.insert(state.items[i].id);
    grid.frame();
    const bool loaded = testing::pump_images_until(grid.image_ui, [&] {
      grid.window().notify();
      grid.window().frame();
      for (const std::string& url : view.frame.band_image_urls) {
        if (!grid.decoded(url)) return false;
      }
      return true;
    });
    if (!loaded) return ::testing::AssertionFailure() << "pictures missing";
    return ::testing::AssertionSuccess();
  }
};

TEST(GridPictures, PreviewsFromTheServiceFillTheirCards) {
  ServedPictures served;
  ASSERT_TRUE(served.ready());
  for (const float width : {1000.f, 1800.f}) {
    SCOPED_TRACE(width);
    GridFixture grid = served_grid({width, 760}, *served.pictures);
    Lumora& view = grid.view();
    if (width > 1000) view.core.settings.theme = Theme::White;  // both themes on the two frames
    ASSERT_TRUE(served.show_first_page(grid, {1}));
    grid.window().move_to({uikit::id("card", view.core.state.items[3].id)});
    const QImage frame = grid.window().render();
    const QString path = QDir(QCoreApplication::applicationDirPath())
                             .filePath(QString("grid-%1.png").arg(static_cast<int>(width)));
    EXPECT_TRUE(frame.save(path, "PNG")) << path.toStdString();

    // Inside each visible card, away from the tick, the preview covers the placeholder.
    const QColor placeholder = QColor::fromRgbF(
        ui::palette_for_theme(view.core.settings.theme).image_placeholder_background.r,
        ui::palette_for_theme(view.core.settings.theme).image_placeholder_background.g,
        ui::palette_for_theme(view.core.settings.theme).image_placeholder_background.b);
    for (const Item& item : view.core.state.items) {
      const auto box = grid.window().visible_bounds({uikit::id("card", item.id)});
      if (!box || box->size.height < 60) continue;
      const QColor inside = frame.pixelColor(static_cast<int>(box->left() + box->size.width * 0.7f),
                                             static_cast<int>(box->top() + box->size.height / 2));
      EXPECT_NE(inside, placeholder) << item.id;
    }
  }
}

// Dragging a card of the served grid: the preview image holds the whole count badge over the
// photo's top-right corner, and the pointer is at the place within the photo where it grabbed
// the card. The images are written next to the test program as drag-preview-<theme>-<count>.png.
TEST(DragPreviewPictures, TheCountBadgeIsWholeOverTheCorner) {
  ServedPictures served;
  ASSERT_TRUE(served.ready());
  struct Row {
    Theme theme;
    std::vector<std::size_t> selected;  // the card at place 1 is grabbed
  };
  const Row rows[] = {
      {Theme::White, {}}, {Theme::White, {0, 1, 2}}, {Theme::Dark, {}}, {Theme::Dark, {0, 1, 2}}};
  for (const Row& row : rows) {
    const std::size_t count = row.selected.empty() ? 1 : row.selected.size();
    const std::string name =
        std::string(row.theme == Theme::White ? "white" : "dark") + "-" + std::to_string(count);
    SCOPED_TRACE(name);
    GridFixture grid = served_grid({1200, 760}, *served.pictures);
    Lumora& view = grid.view();
    view.core.settings.theme = row.theme;
    ASSERT_TRUE(served.show_first_page(grid, row.selected));

    const uikit::IdPath card{uikit::id("card", view.core.state.items[1].id)};
    const uikit::Point start = grid.window().center_of(card);
    const uikit::Bounds bounds = *grid.window().bounds(card);
    grid.window().mouse_down(start, uikit::MouseButton::Left);
    grid.window().mouse_move({start.x + uikit::drag_distance() + 2, start.y});
    const QImage image = uikit::drag_preview(grid.window());
    const uikit::Point hot_spot = uikit::drag_preview_hot_spot(grid.window());
    grid.window().mouse_up({start.x + uikit::drag_distance() + 2, start.y},
                           uikit::MouseButton::Left);
    const QString path = QDir(QCoreApplication::applicationDirPath())
                             .filePath(QString("drag-preview-%1.png").arg(name.c_str()));
    EXPECT_TRUE(image.save(path, "PNG")) << path.toStdString();

    // The badge stands 8 above and beyond the 90 x 90 photo: the image grows by as much, and
    // the hot spot goes down with the photo.
    const int above = count > 1 ? 8 : 0;
    EXPECT_EQ(std::pair(image.width(), image.height()), std::pair(90 + above, 90 + above));
    EXPECT_NEAR(hot_spot.x, (start.x - bounds.left()) / bounds.size.width * 90, 0.01);
    EXPECT_NEAR(hot_spot.y, (start.y - bounds.top()) / bounds.size.height * 90 + above, 0.01);
    // The translucent photo fills its box, and nothing is drawn above it.
    EXPECT_NEAR(image.pixelColor(45, above + 45).alpha(), 255 * ui::drag_preview_opacity, 2);
    EXPECT_NEAR(image.pixelColor(2, above + 87).alpha(), 255 * ui::drag_preview_opacity, 2);
    if (count == 1) continue;
    EXPECT_EQ(image.pixelColor(45, above - 1).alpha(), 0);

    // The 22 x 22 circle in the image's top-right corner: blue on its four sides, the white
    // digit inside, its corners left clear.
    const QColor badge(0x00, 0x7a, 0xff);
    for (const QPoint at : {QPoint(87, 1), QPoint(96, 11), QPoint(77, 11), QPoint(87, 20)}) {
      SCOPED_TRACE(::testing::Message() << at.x() << "," << at.y());
      EXPECT_EQ(image.pixelColor(at).rgba(), badge.rgba());
    }
    int white = 0;  // the badge's red is 0: only the digit's white (with its edges) has red
    for (int y = 4; y < 18; ++y) {
      for (int x = 80; x < 94; ++x) white += image.pixelColor(x, y).red() > 128 ? 1 : 0;
    }
    EXPECT_GT(white, 10) << "the digit";
    EXPECT_EQ(image.pixelColor(97, 0).alpha(), 0);
  }
}

// The drag preview drawn where the desktop draws it, at the pointer less the hot spot, over the
// window: grabbed near the top-left or the bottom-right corner of a tall card, it covers the
// pointer (a red cross) either way. Written next to the test program as
// drag-under-pointer-<where>.png.
TEST(DragPreviewPictures, ThePreviewCoversThePointerWhereverTheCardIsGrabbed) {
  ServedPictures served;
  ASSERT_TRUE(served.ready());
  struct Row {
    const char* where;
    float x, y;  // of the card's visible box, 0 to 1
  };
  for (const Row& row : {Row{"top-left", 0.05f, 0.05f}, Row{"bottom-right", 0.95f, 0.95f}}) {
    SCOPED_TRACE(row.where);
    GridFixture grid = served_grid({1200, 760}, *served.pictures);
    Lumora& view = grid.view();
    ASSERT_TRUE(served.show_first_page(grid, {}));
    // The tallest card of the first row.
    uikit::IdPath card;
    float tallest = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const uikit::IdPath path{uikit::id("card", view.core.state.items[i].id)};
      const auto box = grid.window().visible_bounds(path);
      if (box && box->size.height > tallest) {
        tallest = box->size.height;
        card = path;
      }
    }
    ASSERT_GT(tallest, 150) << "no tall card";
    const uikit::Bounds box = *grid.window().visible_bounds(card);
    const uikit::Point start{box.left() + box.size.width * row.x,
                             box.top() + box.size.height * row.y};
    const uikit::Point pointer{start.x + uikit::drag_distance() + 2, start.y};
    QImage frame = grid.window().render();
    grid.window().mouse_down(start, uikit::MouseButton::Left);
    grid.window().mouse_move(pointer);
    const QImage preview = uikit::drag_preview(grid.window());
    const uikit::Point hot_spot = uikit::drag_preview_hot_spot(grid.window());
    grid.window().mouse_up(pointer, uikit::MouseButton::Left);
    EXPECT_TRUE((uikit::Bounds{{0, 0}, {90, 90}}).contains(hot_spot))
        << hot_spot.x << "," << hot_spot.y;

    QPainter painter(&frame);
    painter.drawImage(QPointF(pointer.x - hot_spot.x, pointer.y - hot_spot.y), preview);
    painter.setPen(QPen(QColor(255, 0, 0), 2));
    painter.drawLine(QPointF(pointer.x - 8, pointer.y), QPointF(pointer.x + 8, pointer.y));
    painter.drawLine(QPointF(pointer.x, pointer.y - 8), QPointF(pointer.x, pointer.y + 8));
    painter.end();
    const QString path = QDir(QCoreApplication::applicationDirPath())
                             .filePath(QString("drag-under-pointer-%1.png").arg(row.where));
    EXPECT_TRUE(frame.save(path, "PNG")) << path.toStdString();
  }
}

// A card grabbed in its middle and dragged onto a collection row: the window draws the preview
// centred under the pointer, and the row's label, short or long, is read through it. Drawn with
// the label and without, the frames differ under the preview by about half the label's contrast
// (white on the accent's blue, 255 apart in red): all of it were the preview not drawn, a fifth
// through an opaque-looking one. Written next to the test program as drag-over-row-<label>.png.
TEST(DragPreviewPictures, TheRowBeneathThePreviewCanBeRead) {
  ServedPictures served;
  ASSERT_TRUE(served.ready());
  for (const char* label : {"Travel", "Wonderful places"}) {
    SCOPED_TRACE(label);
    GridFixture grid = served_grid({1200, 760}, *served.pictures);
    grid.with_sidebar = true;
    const EmbeddedAssets assets;  // the sidebar's icons
    grid.window().set_assets(&assets);
    Lumora& view = grid.view();
    view.core.state.collections = {Collection{.id = 7, .title = label}};
    ASSERT_TRUE(served.show_first_page(grid, {}));
    uikit::TestWindow& window = grid.window();
    const uikit::Bounds row = *window.bounds({uikit::id("collection", 7)});
    const uikit::Point start = window.center_of({uikit::id("card", view.core.state.items[0].id)});
    const uikit::Point pointer{row.left() + 60, row.top() + row.size.height / 2};
    window.mouse_down(start, uikit::MouseButton::Left);
    window.mouse_move({start.x + uikit::drag_distance() + 2, start.y});
    window.mouse_move(pointer);
    const QImage with_label = window.render();
    view.core.state.collections[0].title.clear();
    window.notify();
    const QImage without_label = window.render();
    const uikit::Point hot_spot = uikit::drag_preview_hot_spot(window);
    window.mouse_up(pointer, uikit::MouseButton::Left);

    EXPECT_NEAR(hot_spot.x, 45, 1) << "grabbed in its middle, centred";
    EXPECT_NEAR(hot_spot.y, 45, 1);
    const QRect preview(static_cast<int>(pointer.x - hot_spot.x),
                        static_cast<int>(pointer.y - hot_spot.y), 90, 90);
    const QRect under = preview.intersected(
        QRect(static_cast<int>(row.left()), static_cast<int>(row.top()),
              static_cast<int>(row.size.width), static_cast<int>(row.size.height)));
    int label_diff = 0;  // the most the label changes a pixel under the preview
    for (int y = under.top(); y <= under.bottom(); ++y) {
      for (int x = under.left(); x <= under.right(); ++x) {
        label_diff = std::max(label_diff, std::abs(with_label.pixelColor(x, y).red() -
                                                   without_label.pixelColor(x, y).red()));
      }
    }
    EXPECT_GT(label_diff, 100) << "the label under the preview cannot be read";
    EXPECT_LT(label_diff, 200) << "no preview over the label";

    const QString path = QDir(QCoreApplication::applicationDirPath())
                             .filePath(QString("drag-over-row-%1.png").arg(label));
    EXPECT_TRUE(with_label.save(path, "PNG")) << path.toStdString();
  }
}

// After a scroll, a colour chosen: the new list's first page is drawn from its top, its first
// row whole below the bar. Written next to the test program as grid-after-filter.png.
TEST(GridPictures, ANewColourShowsTheListFromItsTop) {
  ServedPictures served;
  ASSERT_TRUE(served.ready());
  GridFixture grid = served_grid({1200, 760}, *served.pictures);
  Lumora& view = grid.view();
  ASSERT_TRUE(served.show_first_page(grid, {}));
  view.controls.grid_scroll_handle.set_offset({0, -400});
  grid.frame();
  grid.t.send(msg::ChooseColor{"Red"});
  ASSERT_TRUE(grid.t.pump_until([&] { return !view.core.state.loading; }));
  ASSERT_FALSE(view.core.state.items.empty());
  ASSERT_TRUE(testing::pump_images_until(grid.image_ui, [&] {
    grid.window().notify();
    grid.window().frame();
    for (const std::string& url : view.frame.band_image_urls) {
      if (!grid.decoded(url)) return false;
    }
    return true;
  }));
  const QImage frame = grid.window().render();
  const QString path =
      QDir(QCoreApplication::applicationDirPath()).filePath(QString("grid-after-filter.png"));
  EXPECT_TRUE(frame.save(path, "PNG")) << path.toStdString();
  EXPECT_EQ(view.controls.grid_scroll_handle.offset(), (uikit::Point{0, 0}));
  const auto first = grid.window().bounds({uikit::id("card", view.core.state.items[0].id)});
  ASSERT_TRUE(first);
  EXPECT_GE(first->top(), 45) << "the first row is cut by the bar";
}

}  // namespace
}  // namespace lumora::app
