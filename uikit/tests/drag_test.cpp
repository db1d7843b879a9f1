#include <gtest/gtest.h>

#include <QMimeData>
#include <QUrl>

#include "uikit/drag_data.hpp"
#include "uikit/test_window.hpp"

namespace uikit {
namespace {

struct Payload {
  std::vector<std::uint64_t> item_ids;
};
struct OtherPayload {};

// A card that drags a payload, with a tick in front that stops presses; a drop target for the
// payload and one for another type.
struct Board {
  std::shared_ptr<const Payload> payload = std::make_shared<Payload>(Payload{{42, 7}});
  int previews = 0;
  Point preview_offset;
  std::vector<std::vector<std::uint64_t>> dropped;
  int other_drops = 0;
  int card_clicks = 0;

  Element& render(Cx& cx) {
    Div& root = cx.div().id("root").size(600, 400);
    Div& card =
        cx.div().id(id("card", 42)).absolute().left(20).top(20).size(100, 100).bg(hex(0xcccccc));
    card.on_drag<Payload>(payload, [this](Cx& c, Point offset) -> Element& {
      ++previews;
      preview_offset = offset;
      return c.div().size(90, 90).bg(hex(0x0000ff)).opacity(0.8f);
    });
    card.on_click([this](const ClickEvent&, EventCx&) { ++card_clicks; });
    card.child(cx.div().id("tick").absolute().left(0).top(0).size(20, 20).on_mouse_down(
        MouseButton::Left, [](const MouseDownEvent&, EventCx& e) { e.stop_propagation(); }));
    root.child(card);
    root.child(cx.div()
                   .id("favorites")
                   .absolute()
                   .left(300)
                   .top(20)
                   .size(150, 30)
                   .bg(hex(0xffffff))
                   .drag_over<Payload>({.background = hex(0xff0000)})
                   .on_drop<Payload>(
                       [this](const Payload& p, EventCx&) { dropped.push_back(p.item_ids); }));
    root.child(
        cx.div()
            .id("other")
            .absolute()
            .left(300)
            .top(100)
            .size(150, 30)
            .bg(hex(0xffffff))
            .drag_over<OtherPayload>({.background = hex(0x00ff00)})
            .on_drop<OtherPayload>([this](const OtherPayload&, EventCx&) { ++other_drops; }));
    return root;
  }
};

struct DragFixture {
  DragFixture() {
    window.set_render([this](Cx& cx) -> Element& { return board.render(cx); });
    window.layout();
  }
  Rgba background(const char* name) {
    window.layout();
    return *window.style({name})->style.background;
  }
  Board board;
  TestWindow window{{600, 400}};
};

TEST(Drag, StartsBeyondTheDragDistanceAndDropsOnlyOnItsType) {
  DragFixture f;
  const Point start = f.window.center_of({id("card", 42)});
  f.window.mouse_down(start, MouseButton::Left);
  f.window.mouse_move(Point{start.x + drag_distance() / 2, start.y});
  EXPECT_EQ(f.board.previews, 0) << "not yet a drag";

  f.window.mouse_move(Point{start.x + drag_distance() + 1, start.y});
  EXPECT_EQ(f.board.previews, 1);
  EXPECT_EQ(f.board.preview_offset, (Point{50, 50}));
  EXPECT_EQ(drag_preview(f.window).size(), QSize(90, 90));

  struct Row {
    const char* over;
    Rgba favorites;
    Rgba other;
  };
  const Row rows[] = {{"favorites", hex(0xff0000), hex(0xffffff)},
                      {"other", hex(0xffffff), hex(0xffffff)},
                      {"root", hex(0xffffff), hex(0xffffff)}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.over);
    f.window.move_to({row.over});
    EXPECT_EQ(f.background("favorites"), row.favorites);
    EXPECT_EQ(f.background("other"), row.other) << "drag-over only for its own type";
  }
  EXPECT_EQ(f.board.previews, 1) << "the preview is built once";

  f.window.release({"other"});
  EXPECT_EQ(f.board.other_drops, 0);
  EXPECT_TRUE(f.board.dropped.empty());
  EXPECT_EQ(f.board.card_clicks, 0);

  f.window.press({id("card", 42)});
  f.window.move_to({"favorites"});
  f.window.release({"favorites"});
  EXPECT_EQ(f.board.dropped, (std::vector<std::vector<std::uint64_t>>{{42, 7}}));
  EXPECT_EQ(f.background("favorites"), hex(0xffffff)) << "the refinement ends with the drag";
}

TEST(Drag, AStoppedPressStartsNoDragAndAStillPressIsAClick) {
  DragFixture f;
  f.window.press({"tick"});
  f.window.move_to({"favorites"});
  EXPECT_EQ(f.background("favorites"), hex(0xffffff));
  f.window.release({"favorites"});
  EXPECT_EQ(f.board.previews, 0);
  EXPECT_TRUE(f.board.dropped.empty());

  f.window.click({id("card", 42)});
  EXPECT_EQ(f.board.card_clicks, 1);
  EXPECT_EQ(f.board.previews, 0);
}

TEST(DragMimeData, AsksForTheFilesOnlyWhenTheUriListIsWanted) {
  ensure_test_application();
  int asked = 0;
  const std::unique_ptr<QMimeData> mime = make_drag_mime_data([&] {
    ++asked;
    return std::optional<std::vector<std::filesystem::path>>{{"/tmp/lumora/42.jpg"}};
  });
  EXPECT_TRUE(mime->hasFormat("text/uri-list"));
  EXPECT_TRUE(mime->hasFormat(drag_token_format));
  EXPECT_FALSE(mime->data(drag_token_format).isEmpty());
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(mime->data("text/uri-list").toStdString(), "file:///tmp/lumora/42.jpg\r\n");
  mime->data("text/uri-list");
  EXPECT_EQ(asked, 1);

  const std::unique_ptr<QMimeData> none = make_drag_mime_data({});
  EXPECT_FALSE(none->hasFormat("text/uri-list"));
}

}  // namespace
}  // namespace uikit
