#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "uikit/actions.hpp"
#include "uikit/drag_data.hpp"
#include "uikit/test_window.hpp"

namespace uikit {
namespace {

namespace actions {
UIKIT_ACTION(frame_test, Refresh)
}  // namespace actions

struct Payload {
  int value = 0;
};

// Every kind of listener and builder an element keeps in the frame's arena, capturing a token.
TEST(FrameArena, ReleasesWhatListenersCaptureWhenTheNextFrameStarts) {
  using Attach = void (*)(Cx&, Div&, const std::shared_ptr<int>&);
  struct Row {
    const char* name;
    Attach attach;
  };
  const Row rows[] = {
      {"click",
       [](Cx&, Div& d, const std::shared_ptr<int>& t) {
         d.on_click([t](const ClickEvent&, EventCx&) {});
       }},
      {"mouse down",
       [](Cx&, Div& d, const std::shared_ptr<int>& t) {
         d.on_mouse_down(MouseButton::Right, [t](const MouseDownEvent&, EventCx&) {});
       }},
      {"mouse down outside",
       [](Cx&, Div& d, const std::shared_ptr<int>& t) {
         d.on_mouse_down_out([t](const MouseDownEvent&, EventCx&) {});
       }},
      {"key down",
       [](Cx&, Div& d, const std::shared_ptr<int>& t) {
         d.on_key_down([t](const KeyDownEvent&, EventCx&) {});
       }},
      {"action",
       [](Cx&, Div& d, const std::shared_ptr<int>& t) {
         d.on_action<actions::Refresh>([t](const actions::Refresh&, EventCx&) {});
       }},
      {"drop",
       [](Cx&, Div& d, const std::shared_ptr<int>& t) {
         d.on_drop<Payload>([t](const Payload&, EventCx&) {});
       }},
      {"drag preview and payload",
       [](Cx&, Div& d, const std::shared_ptr<int>& t) {
         d.on_drag<int>(t, [t](Cx& cx, Point) -> Element& { return cx.div(); });
       }},
      {"drag-out files",
       [](Cx&, Div& d, const std::shared_ptr<int>& t) {
         d.drag_out_files(
             [t]() -> std::optional<std::vector<std::filesystem::path>> { return std::nullopt; });
       }},
      {"image builders",
       [](Cx& cx, Div& d, const std::shared_ptr<int>& t) {
         d.child(cx.img("https://images.example/a.jpg")
                     .with_loading([t](Cx& c) -> Element& { return c.div(); })
                     .with_fallback([t](Cx& c) -> Element& { return c.div(); }));
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TestWindow window({200, 100});
    auto token = std::make_shared<int>(7);
    bool with_listener = true;
    window.set_render([&](Cx& cx) -> Element& {
      Div& root = cx.div().id("root").size_full();
      if (with_listener) row.attach(cx, root, token);
      return root;
    });
    window.layout();
    EXPECT_GT(token.use_count(), 1) << "kept while the frame's tree stands";
    with_listener = false;
    window.notify();
    window.layout();
    EXPECT_EQ(token.use_count(), 1) << "released with the frame";
  }
}

TEST(FrameArena, KeepsTextsOfAnySizeMadeFromTemporaries) {
  TestWindow window({400, 300});
  const std::string long_text(300 * 1024, 'x');  // larger than a block of the arena
  window.set_render([&](Cx& cx) -> Element& {
    return cx.div()
        .id("root")
        .size_full()
        .child(cx.div().id("short").child(cx.text(std::string("made ") + "here")))
        .child(cx.div().id("long").w(100).child(cx.text(std::string(long_text))));
  });
  window.layout();
  window.notify();
  window.layout();  // the second frame reuses the blocks
  EXPECT_NE(window.dump_tree().find("\"made here\""), std::string::npos);
  EXPECT_GT(window.bounds({"long"})->size.height, 0);
  EXPECT_GT(window.bounds({"short"})->size.height, 0);
}

// A card scrolled out of its area keeps everything in it laid out, for the scroll height and
// for inspection, but what it clips away is not hit; an overlay inside it is placed all the
// same.
TEST(Placement, ACardClippedAwayIsLaidOutButNotHitUntilItScrollsIn) {
  TestWindow window({300, 200});
  ScrollHandle scroll;
  int inner_clicks = 0;
  int overlay_clicks = 0;
  window.set_render([&](Cx& cx) -> Element& {
    Div& card = cx.div().id("card").h(100).mt(300).overflow_hidden();
    card.child(cx.div().id("inner").absolute().left(10).top(20).size(50, 30).on_click(
        [&](const ClickEvent&, EventCx&) { ++inner_clicks; }));
    card.child(cx.anchored().offset({0, -300}).child(cx.div().id("overlay").size(40, 40).on_click(
        [&](const ClickEvent&, EventCx&) { ++overlay_clicks; })));
    Div& area =
        cx.div().id("area").size_full().overflow_y_scroll().track_scroll(scroll).child(card);
    return cx.div().id("root").size_full().child(area);
  });
  window.layout();
  EXPECT_EQ(scroll.max_offset().height, 200);
  EXPECT_EQ(window.bounds({"inner"}), (Bounds{{10, 320}, {50, 30}}));
  EXPECT_EQ(window.visible_bounds({"inner"})->size.height, 0);
  EXPECT_EQ(window.bounds({"overlay"}), (Bounds{{0, 0}, {40, 40}})) << "anchored at the card";
  window.click(Point{20, 20});
  EXPECT_EQ(overlay_clicks, 1);

  scroll.set_offset({0, -200});
  window.layout();
  EXPECT_EQ(window.bounds({"inner"}), (Bounds{{10, 120}, {50, 30}}));
  window.click(window.center_of({"inner"}));
  EXPECT_EQ(inner_clicks, 1);
}

// A box of fixed size keeps that size whatever it holds, so what it holds may be laid out only
// once it is seen or asked about; either way everything lands where it would have, nested
// fixed boxes included, and what scrolls in is hit.
TEST(Placement, WhatAFixedBoxHoldsLandsInPlaceWhenSeenOrAskedAbout) {
  TestWindow window({300, 200});
  ScrollHandle scroll;
  std::vector<int> clicks(4, 0);
  window.set_render([&](Cx& cx) -> Element& {
    Div& column = cx.div().flex_col();
    for (int i = 0; i < 4; ++i) {
      Div& dot = cx.div()
                     .id(id("dot", static_cast<std::uint64_t>(i)))
                     .absolute()
                     .right(5)
                     .top(5)
                     .size(10, 10)
                     .on_click([&clicks, i](const ClickEvent&, EventCx&) { ++clicks[i]; });
      Div& inner = cx.div().id(id("inner", static_cast<std::uint64_t>(i))).h(40).child(dot);
      Div& row = cx.div().id(id("row", static_cast<std::uint64_t>(i))).flex_row().items_center();
      row.child(cx.div().id(id("chip", static_cast<std::uint64_t>(i))).w(20).h(8)).child(inner);
      inner.grow();
      column.child(cx.div()
                       .id(id("card", static_cast<std::uint64_t>(i)))
                       .h(100)
                       .p(10)
                       .overflow_hidden()
                       .child(row));
    }
    Div& area =
        cx.div().id("area").size_full().overflow_y_scroll().track_scroll(scroll).child(column);
    return cx.div().id("root").size_full().child(area);
  });
  window.layout();
  EXPECT_EQ(scroll.max_offset().height, 200);
  struct Case {
    std::uint64_t card;
    float top;  // of the card in the window
  };
  auto check = [&](const Case& c) {
    SCOPED_TRACE(testing::Message() << "card " << c.card << " at " << c.top);
    EXPECT_EQ(window.bounds({id("row", c.card)}), (Bounds{{10, c.top + 10}, {280, 40}}));
    EXPECT_EQ(window.bounds({id("chip", c.card)}), (Bounds{{10, c.top + 26}, {20, 8}}));
    EXPECT_EQ(window.bounds({id("inner", c.card)}), (Bounds{{30, c.top + 10}, {260, 40}}));
    EXPECT_EQ(window.bounds({id("dot", c.card)}), (Bounds{{275, c.top + 15}, {10, 10}}));
  };
  // Cards 2 and 3 are out of view: asked about before and after the tree is dumped.
  for (const Case& c : {Case{0, 0}, Case{3, 300}, Case{1, 100}}) check(c);
  const std::string tree = window.dump_tree();
  EXPECT_NE(tree.find("div #dot#2 [275,215 10x10]"), std::string::npos)
      << tree;
  check({2, 200});

  scroll.set_offset({0, -200});
  window.layout();
  for (const Case& c : {Case{3, 100}, Case{2, 0}, Case{0, -200}}) check(c);
  window.click(window.center_of({id("dot", 3)}));
  window.click(window.center_of({id("dot", 2)}));
  EXPECT_EQ(clicks, (std::vector<int>{0, 0, 1, 1}));
}

// The drag keeps its own copies: the preview is built after the tree of the press is gone.
TEST(Drag, KeepsItsSourceAcrossFramesBetweenThePressAndTheStart) {
  TestWindow window({400, 300});
  auto record = std::make_shared<const Payload>(Payload{5});
  int previews = 0;
  window.set_render([&](Cx& cx) -> Element& {
    Div& card = cx.div().id("card").size(100, 100);
    card.on_drag<Payload>(record, [record, &previews](Cx& c, Point) -> Element& {
      previews += record->value;
      return c.div().size(20, 20).bg(hex(0x00ff00));
    });
    return cx.div().id("root").size_full().child(card);
  });
  window.layout();
  const Point start = window.center_of({"card"});
  window.mouse_down(start, MouseButton::Left);
  for (int i = 0; i < 3; ++i) {
    window.notify();
    window.layout();
  }
  window.mouse_move(Point{start.x + drag_distance() + 1, start.y});
  EXPECT_EQ(previews, 5);
  EXPECT_EQ(drag_preview(window).size(), QSize(20, 20));
  window.mouse_up(Point{start.x + drag_distance() + 1, start.y}, MouseButton::Left);
}

}  // namespace
}  // namespace uikit
