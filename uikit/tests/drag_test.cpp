/*
 * Presses a draggable card, moves the pointer past the drag distance and checks what follows: the
 * preview, the lit drop target, the drop and the hand-over to the platform's drag. Board builds
 * the tree and counts what its handlers hear; DragFixture puts it in a window and can start a drag
 * whose platform part is counted too. A drag begins with a press that nothing stops, builds its
 * preview once, and ends with a release, a platform drop or Escape. The preview tests use trees of
 * their own to measure the image and its hot spot, the place in the image that stays under the
 * pointer. The last test covers the MIME data, which asks for its files late.
 */
#include <gtest/gtest.h>

#include <QMimeData>
#include <QUrl>
#include <functional>
#include <optional>
#include <tuple>
#include <utility>

#include "uikit/drag_data.hpp"
#include "uikit/test_window.hpp"

namespace uikit {
namespace {

struct Payload {
  std::vector<std::uint64_t> item_ids;
};
// Needs no content, because drop targets are chosen by type. No card drags it, so its target must
// neither light up nor count a drop.
struct OtherPayload {};

// A card that drags a payload, with a tick in front that stops presses; a drop target for the
// payload and one for another type.
struct Board {
  // Shared and const: the drag can hold the payload across rebuilds, and a target can read but not
  // change it. Two ids show that the list arrives whole and in order.
  std::shared_ptr<const Payload> payload = std::make_shared<Payload>(Payload{{42, 7}});
  int previews = 0;
  int previews_at_start = -1;  // how many previews were built when the start was heard
  int starts = 0;
  // Where the card was grabbed, measured from its top-left corner.
  Point preview_offset;
  // One entry for each drop, so a payload delivered twice fails the comparison.
  std::vector<std::vector<std::uint64_t>> dropped;
  int other_drops = 0;
  int card_clicks = 0;
  int root_keys = 0;  // keys that reached the root

  // Runs at each rebuild, so the counters live in the board and not in the tree. The handlers
  // capture this, so the board must stay at its address while the window lives.
  Element& render(Cx& cx) {
    Div& root = cx.div().id("root").size(600, 400).on_key_down(
        [this](const KeyDownEvent&, EventCx&) { ++root_keys; });
    Div& card =
        cx.div().id(id("card", 42)).absolute().left(20).top(20).size(100, 100).bg(hex(0xcccccc));
    card.on_drag<Payload>(payload,
                          [this](Cx& c, Point offset) -> Element& {
                            ++previews;
                            preview_offset = offset;
                            // An opacity of 0.8 gives an alpha of 0.8 * 255 = 204, which the pixel
                            // checks look for.
                            return c.div().size(90, 90).bg(hex(0x0000ff)).opacity(0.8f);
                          })
        .on_drag_start([this] {
          ++starts;
          // Keeps the count at the moment of the start; 0 means that the source was told before
          // its preview was built.
          previews_at_start = previews;
        });
    card.on_click([this](const ClickEvent&, EventCx&) { ++card_clicks; });
    // Covers the card's top-left 20 x 20 px and stops the press there, so the card sees neither a
    // drag nor a click from it.
    card.child(cx.div().id("tick").absolute().left(0).top(0).size(20, 20).on_mouse_down(
        MouseButton::Left, [](const MouseDownEvent&, EventCx& e) { e.stop_propagation(); }));
    root.child(card);
    // The color of drag_over holds while a Payload is over the element, and the tests read it to
    // learn whether the target is lit.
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
    // Lit by the pointer alone: it takes no drop.
    root.child(cx.div()
                   .id("plain")
                   .absolute()
                   .left(300)
                   .top(180)
                   .size(150, 30)
                   .bg(hex(0xffffff))
                   .hover({.background = hex(0xffff00)}));
    return root;
  }
};

struct DragFixture {
  DragFixture() {
    window.set_render([this](Cx& cx) -> Element& { return board.render(cx); });
    window.layout();
  }
  Rgba background(const char* name) {
    // Applies pending changes first, so that the color belongs to the current state of the drag.
    window.layout();
    return *window.style({name})->style.background;
  }
  // The card pressed and moved past the drag distance, with a platform's drag that the window
  // can take back, counted.
  void start_drag() {
    // Given the second callback, the window can end the platform's drag and make it its own again;
    // without it the platform keeps the drag to the end.
    window.on_platform_drag([this] { ++platform_drags; }, [this] { ++taken_back; });
    const Point start = window.center_of({id("card", 42)});
    window.mouse_down(start, MouseButton::Left);
    // One pixel past the drag distance is enough to begin. The callbacks are already in place by
    // then.
    window.mouse_move(Point{start.x + drag_distance() + 1, start.y});
  }
  // Declared before the window and so destroyed after it, as the window's render function and
  // handlers use the board.
  Board board;
  TestWindow window{{600, 400}};
  int platform_drags = 0;
  int taken_back = 0;
};

TEST(Drag, StartsBeyondTheDragDistanceAndDropsOnlyOnItsType) {
  DragFixture f;
  const Point start = f.window.center_of({id("card", 42)});
  f.window.mouse_down(start, MouseButton::Left);
  // Half the distance is still a press, so neither the source nor the preview builder may have
  // been called.
  f.window.mouse_move(Point{start.x + drag_distance() / 2, start.y});
  EXPECT_EQ(f.board.previews, 0) << "not yet a drag";
  EXPECT_EQ(f.board.starts, 0);

  // The distance counts from the press, not from the last move: this step alone is only a little
  // over half of it.
  f.window.mouse_move(Point{start.x + drag_distance() + 1, start.y});
  EXPECT_EQ(f.board.previews, 1);
  EXPECT_EQ(f.board.starts, 1);
  EXPECT_EQ(f.board.previews_at_start, 0) << "the source hears of the start first";
  EXPECT_EQ(f.board.preview_offset, (Point{50, 50}));
  EXPECT_EQ(drag_preview(f.window).size(), QSize(90, 90));

  struct Row {
    const char* over;
    Rgba favorites;
    Rgba other;
  };
  // The card carries a Payload, so "other" stays white even with the pointer right over it.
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
  EXPECT_EQ(f.board.starts, 1);

  // The wrong type gets no drop, and the card gets no click, since the press had already become a
  // drag.
  f.window.release({"other"});
  EXPECT_EQ(f.board.other_drops, 0);
  EXPECT_TRUE(f.board.dropped.empty());
  EXPECT_EQ(f.board.card_clicks, 0);

  f.window.press({id("card", 42)});
  f.window.move_to({"favorites"});
  f.window.release({"favorites"});
  // Exactly one entry: the earlier release over the other target added nothing.
  EXPECT_EQ(f.board.dropped, (std::vector<std::vector<std::uint64_t>>{{42, 7}}));
  EXPECT_EQ(f.background("favorites"), hex(0xffffff)) << "the refinement ends with the drag";
}

// The window draws the preview itself at the pointer, less the hot spot, over everything; once
// the pointer leaves the window the platform's drag takes over, and the window draws it no more.
TEST(Drag, TheWindowDrawsThePreviewUntilTheDragLeavesIt) {
  DragFixture f;
  int platform_drags = 0;
  // Only the start callback is given, so once the platform has the drag the window cannot take it
  // back.
  f.window.on_platform_drag([&] { ++platform_drags; });
  const Point start = f.window.center_of({id("card", 42)});
  f.window.mouse_down(start, MouseButton::Left);
  // An empty place: the root has no background there, so the pixels hold the preview or nothing.
  const Point over{250, 250};
  f.window.mouse_move(Point{start.x + drag_distance() + 1, start.y});
  f.window.mouse_move(over);
  const Point hot_spot = drag_preview_hot_spot(f.window);
  // The card was grabbed at 50 of 100 px, which scales to 45 of the preview's 90 px on both axes.
  ASSERT_EQ(hot_spot, (Point{45, 45}));
  QImage frame = f.window.render();
  const QColor blue = frame.pixelColor(250, 250);
  EXPECT_EQ(std::tuple(blue.red(), blue.green(), blue.blue()), std::tuple(0, 0, 255));
  EXPECT_NEAR(blue.alpha(), 204, 1) << "as the preview paints itself";
  // The box runs from 250 - 45 = 205 up to, but not including, 295. So 206 is inside, while 204
  // and 295 are outside.
  EXPECT_NEAR(frame.pixelColor(206, 206).alpha(), 204, 1) << "its top-left corner";
  EXPECT_EQ(frame.pixelColor(204, 250).alpha(), 0) << "left of it";
  EXPECT_EQ(frame.pixelColor(250, 295).alpha(), 0) << "below it";
  EXPECT_EQ(platform_drags, 0);

  f.window.move_to({"favorites"});
  EXPECT_EQ(f.background("favorites"), hex(0xff0000));
  // The window is 600 px wide, so this point is 10 px beyond its right edge.
  f.window.mouse_move(Point{610, 250});
  EXPECT_EQ(platform_drags, 1) << "out of the window";
  EXPECT_EQ(f.background("favorites"), hex(0xffffff)) << "not over it any more";
  f.window.mouse_move(over);
  // Leaves by the other side during the same drag, which must not start a second platform drag.
  f.window.mouse_move(Point{-5, 250});
  EXPECT_EQ(platform_drags, 1) << "once a drag";
  f.window.mouse_move(over);
  frame = f.window.render();
  EXPECT_EQ(frame.pixelColor(250, 250).alpha(), 0) << "the platform's drag draws it now";
  // The window still takes the release as a drop, although it no longer draws the preview.
  f.window.release({"favorites"});
  EXPECT_EQ(f.board.dropped, (std::vector<std::vector<std::uint64_t>>{{42, 7}}));

  // A drag dropped inside the window leaves no preview behind.
  f.window.press({id("card", 42)});
  f.window.move_to({"favorites"});
  // The lit target is pure red, so the blue can come only from the preview over it: 0.8 * 255 =
  // 204.
  EXPECT_GT(
      f.window.render()
          .pixelColor(f.window.center_of({"favorites"}).x, f.window.center_of({"favorites"}).y)
          .blue(),
      200);
  f.window.release({"favorites"});
  frame = f.window.render();
  const Point middle = f.window.center_of({"favorites"});
  EXPECT_EQ(frame.pixelColor(static_cast<int>(middle.x), static_cast<int>(middle.y)).rgba(),
            QColor(255, 255, 255).rgba());
  // The second drag stayed inside the window, so the count is still that of the first.
  EXPECT_EQ(platform_drags, 1);
}

// Escape while the window draws the drag ends it as the platform's drag would: no preview, no
// target lit, no drop and no click at the release; nothing else hears the key, until the
// button comes up and Escape is an ordinary key again.
TEST(Drag, EscapeEndsTheWindowsDragAndDoesNothingElse) {
  struct Row {
    const char* name;
    int escapes;
    bool from_the_platform;  // out of the window and back before Escape
    IdPath release_over;
  };
  // The second row presses Escape again with the button still down; that key must be swallowed
  // too. It also releases over the card, where a press without a drag would have been a click.
  const Row rows[] = {
      {"once", 1, false, {"favorites"}},
      {"twice, released over the card", 2, false, {id("card", 42)}},
      {"once the drag came back from the platform", 1, true, {"favorites"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DragFixture f;
    f.start_drag();
    if (row.from_the_platform) {
      f.window.mouse_move(Point{610, 250});
      // A report from the platform that the pointer is inside lets the window take its drag back
      // before Escape comes.
      f.window.platform_drag_over(f.window.center_of({"root"}));
    }
    f.window.move_to({"favorites"});
    // Must hold first: had the target not been lit, the checks after Escape would pass without
    // proving anything.
    ASSERT_EQ(f.background("favorites"), hex(0xff0000));
    for (int i = 0; i < row.escapes; ++i) EXPECT_TRUE(f.window.press_keys("escape"));
    EXPECT_EQ(f.background("favorites"), hex(0xffffff)) << "no target lit";
    EXPECT_FALSE(f.window.is_hovered({"favorites"})) << "nor hovered while the button is down";
    const Point middle = f.window.center_of({"favorites"});
    // The target's own white, unmixed, shows that both the preview and the red of the refinement
    // are gone.
    EXPECT_EQ(f.window.render().pixelColor(middle.x, middle.y).rgba(), QColor(Qt::white).rgba())
        << "no preview";
    f.window.mouse_move(f.window.center_of(row.release_over));
    f.window.release(row.release_over);
    EXPECT_TRUE(f.board.dropped.empty());
    EXPECT_EQ(f.board.card_clicks, 0);
    EXPECT_EQ(f.board.root_keys, 0) << "the key went further";
    // There is something to take back only if the drag had left the window.
    EXPECT_EQ(f.taken_back, row.from_the_platform ? 1 : 0);
    EXPECT_EQ(f.platform_drags, f.taken_back);

    // The release ends the swallowing of Escape, so the key now reaches the root's listener.
    f.window.press_keys("escape");
    EXPECT_EQ(f.board.root_keys, 1) << "after the release Escape is the window's again";
    // Ordinary hover was held back while the button was down and has to work again after the
    // release.
    f.window.move_to({"plain"});
    EXPECT_EQ(f.background("plain"), hex(0xffff00)) << "and the pointer lights what it is over";
  }
}

// A drag that the platform carried out of the window is the window's own again once it comes
// back: the window draws its preview and lights the target under it, and the release over a
// lit target drops there, whatever the road.
TEST(Drag, ADragBackFromThePlatformIsTheWindowsOwnAgain) {
  enum class By { Pointer, Platform };  // the window's own pointer, or the platform's report
  struct Step {
    By by;
    IdPath over;  // empty: out of the window
  };
  struct Row {
    const char* name;
    std::vector<Step> steps;
    int platform_drags;
  };
  // An empty path stands for leaving, and the window's own pointer is what reports it.
  const Step out{By::Pointer, {}};
  // Each way out starts one platform drag, and the next report from the platform inside the window
  // ends it. After that the window's own pointer can carry the drag on to the target.
  const Row rows[] = {
      {"straight back onto the target", {out, {By::Platform, {"favorites"}}}, 1},
      {"back over the rest first",
       {out, {By::Platform, {"root"}}, {By::Pointer, {"plain"}}, {By::Pointer, {"favorites"}}},
       1},
      {"out and back twice",
       {out,
        {By::Platform, {"root"}},
        out,
        {By::Platform, {"plain"}},
        {By::Pointer, {"favorites"}}},
       2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DragFixture f;
    f.start_drag();
    for (const Step& step : row.steps) {
      // The x of 610 lies outside the 600 px window; other steps aim at the middle of the named
      // element.
      const Point at = step.over.empty() ? Point{610, 250} : f.window.center_of(step.over);
      if (step.by == By::Platform) {
        f.window.platform_drag_over(at);
      } else {
        f.window.mouse_move(at);
      }
      if (!step.over.empty()) {
        // The plain element has a hover color but takes no drop, so during a drag it must stay
        // white even with the pointer on it.
        EXPECT_EQ(f.background("plain"), hex(0xffffff)) << "nothing but a target lights up";
      }
    }
    EXPECT_EQ(f.platform_drags, row.platform_drags) << "a platform's drag each time it leaves";
    // Each platform drag was taken back once, so none is still running beside the window's own.
    EXPECT_EQ(f.taken_back, row.platform_drags);
    EXPECT_EQ(f.background("favorites"), hex(0xff0000));
    const Point middle = f.window.center_of({"favorites"});
    const QColor drawn = f.window.render().pixelColor(middle.x, middle.y);
    // The preview at 0.8 over the red target gives a blue of about 204 and a red of about 0.2 *
    // 255 = 51. A missing preview fails the first check and an unlit or hidden target the second.
    EXPECT_GT(drawn.blue(), 200) << "the window draws the preview";
    EXPECT_GT(drawn.red(), 20) << "and the target shows through it";
    f.window.release({"favorites"});
    EXPECT_EQ(f.board.dropped, (std::vector<std::vector<std::uint64_t>>{{42, 7}}));
    EXPECT_EQ(f.background("favorites"), hex(0xffffff));
  }
}

// Where the platform cannot end its drag early, it draws the drag over the window too; its
// reports light the target under it and its drop lands there.
TEST(Drag, APlatformDragRunsToItsDropWhereItCannotBeTakenBack) {
  DragFixture f;
  int platform_drags = 0;
  // No way to take the drag back is given, so it stays with the platform after the pointer
  // returns.
  f.window.on_platform_drag([&] { ++platform_drags; });
  const Point start = f.window.center_of({id("card", 42)});
  f.window.mouse_down(start, MouseButton::Left);
  f.window.mouse_move(Point{start.x + drag_distance() + 1, start.y});
  f.window.mouse_move(Point{610, 250});
  ASSERT_EQ(platform_drags, 1);
  const Point favorites = f.window.center_of({"favorites"});
  f.window.platform_drag_over(favorites);
  EXPECT_EQ(f.background("favorites"), hex(0xff0000));
  // Pure red: a preview drawn by the window as well would mix blue into it.
  EXPECT_EQ(f.window.render().pixelColor(favorites.x, favorites.y).rgba(), QColor(Qt::red).rgba())
      << "the platform draws the preview";
  // Leaving puts the target out but does not end the drag; the next report lights it again.
  f.window.platform_drag_left();
  EXPECT_EQ(f.background("favorites"), hex(0xffffff));
  f.window.platform_drag_over(favorites);
  // The drop comes from the platform, not from a mouse release, and true tells that a target took
  // it.
  EXPECT_TRUE(f.window.platform_drop(favorites));
  EXPECT_EQ(f.board.dropped, (std::vector<std::vector<std::uint64_t>>{{42, 7}}));
  EXPECT_EQ(platform_drags, 1);
}

TEST(Drag, AStoppedPressStartsNoDragAndAStillPressIsAClick) {
  DragFixture f;
  // The press lands on the tick, which stops it before the card can take it as the beginning of a
  // drag.
  f.window.press({"tick"});
  f.window.move_to({"favorites"});
  EXPECT_EQ(f.background("favorites"), hex(0xffffff));
  f.window.release({"favorites"});
  EXPECT_EQ(f.board.previews, 0);
  EXPECT_TRUE(f.board.dropped.empty());

  // Hits the card's middle, clear of the tick. The pointer does not move between press and
  // release, so it stays a click and no preview is built.
  f.window.click({id("card", 42)});
  EXPECT_EQ(f.board.card_clicks, 1);
  EXPECT_EQ(f.board.previews, 0);
}

// The preview's image reaches as far as its painting does, and the hot spot moves with the box
// so the pointer stays at the grabbed place within it.
TEST(Drag, ThePreviewImageHoldsWhatPaintsBeyondItsBox) {
  using Build = std::function<Element&(Cx&)>;
  const Rgba box_color = hex(0x0000ff), part_color = hex(0xff0000);
  // 22 px square and 8 px beyond the top and right edges, so an unclipped badge makes a 90 px box
  // into a 98 px image.
  const auto badge = [=](Cx& cx) -> Div& {
    return cx.div().absolute().top(-8).right(-8).size(22, 22).bg(part_color);
  };
  enum class Seen { Color, Nothing, Something };
  // The place is in pixels of the image, whose origin moves away from the box's corner when
  // something paints above or to the left of it.
  struct Probe {
    QPoint at;
    Seen seen;
    Rgba color{};
  };
  const auto is = [](QPoint at, Rgba color) { return Probe{at, Seen::Color, color}; };
  const auto clear = [](QPoint at) { return Probe{at, Seen::Nothing}; };
  struct Row {
    const char* name;
    Build preview;
    QSize size;
    Point hot_spot;  // for a grab at (50, 50) of the 100 x 100 card: (45, 45) of the box
    std::vector<Probe> probes;
  };
  const Row rows[] = {
      {"a badge over the top-right corner",
       [&](Cx& cx) -> Element& {
         // The 8 px on top move the box down in the image, so the hot spot goes from 45 to 53. The
         // 8 px on the right only widen the image and leave x alone.
         return cx.div().relative().size(90, 90).bg(box_color).child(badge(cx));
       },
       {98, 98},
       {45, 53},
       {is({97, 0}, part_color), is({0, 8}, box_color), is({89, 97}, box_color), clear({0, 0})}},
      {"a part beyond the left and bottom edges",
       [&](Cx& cx) -> Element& {
         // 6 px on the left and 4 below give 90 + 6 by 90 + 4. Only the left part moves the box,
         // so x becomes 45 + 6 = 51.
         return cx.div().relative().size(90, 90).bg(box_color).child(
             cx.div().absolute().left(-6).bottom(-4).size(10, 10).bg(part_color));
       },
       {96, 94},
       {51, 45},
       {is({0, 93}, part_color), is({6, 0}, box_color), clear({0, 0})}},
      {"a badge cut by the box's own overflow",
       [&](Cx& cx) -> Element& {
         // What the box clips away must not enlarge the image; the part of the badge inside still
         // paints in the corner.
         return cx.div().size(90, 90).bg(box_color).overflow_hidden().child(badge(cx));
       },
       {90, 90},
       {45, 45},
       {is({89, 0}, part_color), is({0, 0}, box_color)}},
      {"a badge cut by a clipping child",
       [&](Cx& cx) -> Element& {
         // The clip belongs to a child here, so measuring has to follow the clips down the tree
         // and not just that of the outer box.
         return cx.div().size(90, 90).bg(box_color).child(
             cx.div().relative().size_full().overflow_hidden().child(badge(cx)));
       },
       {90, 90},
       {45, 45},
       {is({89, 0}, part_color)}},
      {"an anchored part leaves the clip",
       [&](Cx& cx) -> Element& {
         // Anchored content is not held by the clip around it. It spans 80 to 100 across and -10
         // to 10 down, so the image grows by 10 at the right and the top.
         return cx.div().size(90, 90).bg(box_color).overflow_hidden().child(
             cx.anchored().offset({80, -10}).child(cx.div().size(20, 20).bg(part_color)));
       },
       {100, 100},
       {45, 55},
       {is({99, 0}, part_color), is({0, 10}, box_color), clear({0, 0})}},
      {"a shadow below",
       [&](Cx& cx) -> Element& {
         // The image is 2 + 90 + 3 wide and 90 + 7 high, and the 2 px on the left move the hot
         // spot to 47. Nothing shows above, as the shadow is shrunk by 4 and moved down by 4. The
         // last probe is below the box, where the exact strength of the blur is left open.
         return cx.div().size(90, 90).bg(box_color).shadow(
             {BoxShadow{.offset = {0, 4}, .blur = 6, .spread = -4, .color = hex(0x000000, 0.5f)}});
       },
       // The blurred image of the shrunk box: 2 px out on the left, 3 on the right, 7 below.
       {95, 97},
       {47, 45},
       {is({2, 0}, box_color), Probe{{47, 92}, Seen::Something}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TestWindow window({600, 400});
    window.set_render([&](Cx& cx) -> Element& {
      Div& card = cx.div().id("card").absolute().left(20).top(20).size(100, 100);
      // The type of the payload does not matter here, as there is no target to drop it on.
      card.on_drag<int>(std::make_shared<const int>(1),
                        [&](Cx& c, Point) -> Element& { return row.preview(c); });
      return cx.div().id("root").size_full().child(card);
    });
    window.layout();
    const Point start = window.center_of({"card"});
    window.mouse_down(start, MouseButton::Left);
    // The preview is built when the drag begins, so the image can be read only after this move.
    window.mouse_move(Point{start.x + drag_distance() + 1, start.y});
    const QImage image = drag_preview(window);
    const Point hot_spot = drag_preview_hot_spot(window);
    EXPECT_EQ(std::pair(image.width(), image.height()),
              std::pair(row.size.width(), row.size.height()));
    EXPECT_EQ(std::pair(hot_spot.x, hot_spot.y), std::pair(row.hot_spot.x, row.hot_spot.y));
    for (const Probe& probe : row.probes) {
      SCOPED_TRACE(testing::Message() << probe.at.x() << "," << probe.at.y());
      const QColor got = image.pixelColor(probe.at);
      switch (probe.seen) {
        case Seen::Color:
          EXPECT_EQ(got.rgba(),
                    QColor::fromRgbF(probe.color.r, probe.color.g, probe.color.b).rgba());
          break;
        case Seen::Nothing:
          EXPECT_EQ(got.alpha(), 0);
          break;
        case Seen::Something:
          EXPECT_GT(got.alpha(), 0);
          break;
      }
    }
    // The button has to come up for the drag to end; the hot spot then goes back to zero.
    window.mouse_up(Point{start.x + drag_distance() + 1, start.y}, MouseButton::Left);
    EXPECT_EQ(drag_preview_hot_spot(window), (Point{0, 0})) << "gone with the drag";
  }
}

// Wherever a card is grabbed, tall or wide, the 90 x 90 preview covers the pointer: the hot
// spot lies inside the preview's box, at the grabbed place scaled to it.
TEST(Drag, ThePreviewsBoxHoldsThePointerWhereverTheCardIsGrabbed) {
  struct Row {
    const char* name;
    Size card;
    Point press;  // within the card
    Point hot_spot;
  };
  // Each axis scales on its own: 1 of 100 px gives 0.9 of 90, 1 of 400 gives 0.225, and 399 of 400
  // gives 89.775. Unscaled, a grab at 399 would put the pointer far outside the preview.
  const Row rows[] = {
      {"tall, top-left", {100, 400}, {1, 1}, {0.9f, 0.225f}},
      {"tall, top-right", {100, 400}, {99, 1}, {89.1f, 0.225f}},
      {"tall, middle", {100, 400}, {50, 200}, {45, 45}},
      {"tall, bottom-left", {100, 400}, {1, 399}, {0.9f, 89.775f}},
      {"tall, bottom-right", {100, 400}, {99, 399}, {89.1f, 89.775f}},
      {"wide, top-left", {400, 100}, {1, 1}, {0.225f, 0.9f}},
      {"wide, middle", {400, 100}, {200, 50}, {45, 45}},
      {"wide, bottom-right", {400, 100}, {399, 99}, {89.775f, 89.1f}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TestWindow window({600, 500});
    window.set_render([&](Cx& cx) -> Element& {
      Div& card =
          cx.div().id("card").absolute().left(20).top(20).size(row.card.width, row.card.height);
      card.on_drag<int>(std::make_shared<const int>(1), [](Cx& c, Point) -> Element& {
        return c.div().size(90, 90).bg(hex(0x0000ff));
      });
      return cx.div().id("root").size_full().child(card);
    });
    window.layout();
    // The card's corner is at (20, 20), which turns the place within the card into window
    // coordinates.
    const Point start{20 + row.press.x, 20 + row.press.y};
    window.mouse_down(start, MouseButton::Left);
    window.mouse_move(Point{start.x + drag_distance() + 1, start.y});
    const Point hot_spot = drag_preview_hot_spot(window);
    // The scaled values are not exact in floating point, so a small tolerance is allowed.
    EXPECT_NEAR(hot_spot.x, row.hot_spot.x, 0.01f);
    EXPECT_NEAR(hot_spot.y, row.hot_spot.y, 0.01f);
    EXPECT_TRUE((Bounds{{0, 0}, {90, 90}}).contains(hot_spot)) << hot_spot.x << "," << hot_spot.y;
    window.mouse_up(Point{start.x + drag_distance() + 1, start.y}, MouseButton::Left);
  }
}

TEST(DragMimeData, AsksForTheFilesOnlyWhenTheUriListIsWanted) {
  ensure_test_application();
  int asked = 0;
  // The callback stands for work that should wait until a receiver really reads the files.
  const std::unique_ptr<QMimeData> mime = make_drag_mime_data([&] {
    ++asked;
    return std::optional<std::vector<std::filesystem::path>>{{"/tmp/lumora/42.jpg"}};
  });
  EXPECT_TRUE(mime->hasFormat("text/uri-list"));
  EXPECT_TRUE(mime->hasFormat(drag_token_format));
  // The token can be read without the files, so the count is still 0 after this.
  EXPECT_FALSE(mime->data(drag_token_format).isEmpty());
  EXPECT_EQ(asked, 0);
  // The first read of the list runs the callback. Each URI in a text/uri-list ends with a carriage
  // return and a line feed.
  EXPECT_EQ(mime->data("text/uri-list").toStdString(), "file:///tmp/lumora/42.jpg\r\n");
  mime->data("text/uri-list");
  // Still one call after two reads: the first answer is kept.
  EXPECT_EQ(asked, 1);

  // With an empty callback there are no files to promise, so the format is not offered at all.
  const std::unique_ptr<QMimeData> none = make_drag_mime_data({});
  EXPECT_FALSE(none->hasFormat("text/uri-list"));
}

}  // namespace
}  // namespace uikit
