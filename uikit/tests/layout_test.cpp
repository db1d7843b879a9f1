/*
 * Builds small element trees in a TestWindow and compares the bounds, styles and frame requests
 * that come out with fixed figures. A render function makes the tree from a Cx, the window runs
 * it, and results are then looked up by id path. After a new render function or a changed scroll
 * offset, a layout has to run before bounds are read. Plain placement is a table driven by one
 * loop; text style, wrapping, scrolling, overlays, id lookup and notifies have tests of their own,
 * several with a small table inside.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "uikit/test_window.hpp"

namespace uikit {

// googletest finds PrintTo by argument-dependent lookup, which does not look into the unnamed
// namespace below, so this has to stand outside it. The order printed is that of the arguments of
// at(), so a failure can be compared with the table directly.
void PrintTo(const Bounds& b, std::ostream* os) {
  *os << "{" << b.left() << ", " << b.top() << ", " << b.size.width << " x " << b.size.height
      << "}";
}

namespace {

// Takes the top left corner in window coordinates, not relative to the parent, then the size.
Bounds at(float x, float y, float w, float h) { return Bounds{{x, y}, {w, h}}; }

// One element's expected place. The path has to fit a single element of the tree: an ambiguous one
// yields no bounds and the comparison fails.
struct Expect {
  // Need not start at the root; {"a"} finds root/row/a.
  IdPath path;
  // Compared without tolerance, so fractions have to be exact in a float, as 19.5 and 169.3125
  // are.
  Bounds bounds;
};

// A tree and the places of some of its elements; ids left out of the list are not checked.
struct LayoutCase {
  const char* name;
  std::function<Element&(Cx&)> render;
  std::vector<Expect> expect;
};

// The width is a starting size, not a guarantee: in a flex row that is too narrow the box shrinks
// unless shrink0() is added.
Div& box(Cx& cx, ElementId id, float w, float h) { return cx.div().id(std::move(id)).w(w).h(h); }

// A root as the views build it: the window's size, Lato 13 px at 1.5 line height.
Div& root(Cx& cx) {
  // The 1.5 is a factor of the text size, so text that changes neither has lines of 13 * 1.5 =
  // 19.5 px, the unit behind the text heights below.
  return cx.div().id("root").size_full().relative().font_family("Lato").text_size(13).line_height(
      1.5f);
}

// The figures hold for the 1200 x 800 window of the test that runs them. Widths and heights
// include padding and border.
const LayoutCase layout_cases[] = {
    {"a centred row with gap",
     [](Cx& cx) -> Element& {
       // The content is 40 + 10 + 60 = 110 wide, so it starts at (300 - 110) / 2 = 95 and b
       // follows at 95 + 40 + 10 = 145. Vertically a sits at (50 - 20) / 2 = 15 and b at 10.
       return root(cx).child(cx.div()
                                 .id("row")
                                 .w(300)
                                 .h(50)
                                 .flex_row()
                                 .items_center()
                                 .justify_center()
                                 .gap(10)
                                 .child(box(cx, "a", 40, 20))
                                 .child(box(cx, "b", 60, 30)));
     },
     {{{"row"}, at(0, 0, 300, 50)}, {{"a"}, at(95, 15, 40, 20)}, {{"b"}, at(145, 10, 60, 30)}}},
    {"space-between",
     [](Cx& cx) -> Element& {
       // The free 300 - 3 * 50 = 150 is split over two gaps of 75, which puts b at 50 + 75 = 125.
       // The row has no height of its own and takes the 10 of its children.
       return root(cx).child(cx.div()
                                 .id("row")
                                 .w(300)
                                 .flex_row()
                                 .justify_between()
                                 .child(box(cx, "a", 50, 10))
                                 .child(box(cx, "b", 50, 10))
                                 .child(box(cx, "c", 50, 10)));
     },
     {{{"row"}, at(0, 0, 300, 10)},
      {{"a"}, at(0, 0, 50, 10)},
      {{"b"}, at(125, 0, 50, 10)},
      {{"c"}, at(250, 0, 50, 10)}}},
    {"a column aligned to the end with gap 10",
     [](Cx& cx) -> Element& {
       // Right edges meet at 200, so a starts at 200 - 50 = 150 and b at 120. The height is the
       // content's: 20 + 10 + 30 = 60.
       return root(cx).child(cx.div()
                                 .id("col")
                                 .w(200)
                                 .flex_col()
                                 .items_end()
                                 .gap(10)
                                 .child(box(cx, "a", 50, 20))
                                 .child(box(cx, "b", 80, 30)));
     },
     {{{"col"}, at(0, 0, 200, 60)}, {{"a"}, at(150, 0, 50, 20)}, {{"b"}, at(120, 30, 80, 30)}}},
    {"a grow spacer in a 340-wide box",
     [](Cx& cx) -> Element& {
       // Padding leaves 340 - 20 = 320; three buttons take 228 and three gaps 15, so the spacer
       // gets 77. It counts as a child for the gaps, hence 10 + 76 + 5 = 91 for its left edge.
       // With no content it has no height, and centring puts it on the middle line at 21.
       return root(cx).child(cx.div()
                                 .id("footer")
                                 .w(340)
                                 .h(42)
                                 .px(10)
                                 .flex_row()
                                 .items_center()
                                 .gap(5)
                                 .child(box(cx, "delete", 76, 22))
                                 .child(cx.div().id("spacer").grow())
                                 .child(box(cx, "cancel", 76, 22))
                                 .child(box(cx, "ok", 76, 22)));
     },
     {{{"delete"}, at(10, 10, 76, 22)},
      {{"spacer"}, at(91, 21, 77, 0)},
      {{"cancel"}, at(173, 10, 76, 22)},
      {{"ok"}, at(254, 10, 76, 22)}}},
    {"a grow spacer gives way to content",
     [](Cx& cx) -> Element& {
       // The two boxes want 120 of 100, and the missing 20 is taken from them equally, 10 each.
       // The spacer ends at width 0 but is still stretched to the row's height of 10, as no item
       // alignment is set.
       return root(cx).child(cx.div()
                                 .id("footer")
                                 .w(100)
                                 .flex_row()
                                 .child(box(cx, "a", 60, 10))
                                 .child(cx.div().id("spacer").grow())
                                 .child(box(cx, "b", 60, 10)));
     },
     {{{"a"}, at(0, 0, 50, 10)}, {{"spacer"}, at(50, 0, 0, 10)}, {{"b"}, at(50, 0, 50, 10)}}},
    {"shrink-0 chips in a clipped min-width-0 row",
     [](Cx& cx) -> Element& {
       // The chips need 3 * 80 + 2 * 5 = 250. Without min_w(0) that content would hold the strip
       // open; with it the strip shrinks to the 150 left beside the label.
       Div& tags = cx.div().id("tags").min_w(0).overflow_hidden().flex_row().gap(5);
       // shrink0() keeps the chips at 80, so they step by 85: 50, 135, 220. The last one ends at
       // 300, past the strip's edge at 200, which shows that reported bounds are not cut to the
       // clip.
       for (std::uint64_t i = 0; i < 3; ++i) tags.child(box(cx, id("tag", i), 80, 20).shrink0());
       return root(cx).child(cx.div()
                                 .id("row")
                                 .w(200)
                                 .flex_row()
                                 .child(box(cx, "label", 50, 20).shrink0())
                                 .child(tags));
     },
     {{{"tags"}, at(50, 0, 150, 20)},
      {{id("tag", 0)}, at(50, 0, 80, 20)},
      {{id("tag", 1)}, at(135, 0, 80, 20)},
      {{id("tag", 2)}, at(220, 0, 80, 20)}}},
    {"chips that may shrink stop at their content",
     [](Cx& cx) -> Element& {
       // Neither a nor b has a width, so they take their child's: 70 and 10. Together that is 80
       // of 100, and with no grow set the last 20 stay empty.
       return root(cx).child(cx.div()
                                 .id("row")
                                 .w(100)
                                 .flex_row()
                                 .child(cx.div().id("a").h(10).child(box(cx, "a-min", 70, 10)))
                                 .child(cx.div().id("b").h(10).child(box(cx, "b-min", 10, 10))));
     },
     {{{"a"}, at(0, 0, 70, 10)}, {{"b"}, at(70, 0, 10, 10)}}},
    {"three 33 % columns leave 1 % empty",
     [](Cx& cx) -> Element& {
       // The row needs a definite height here, because h_full() in the columns resolves against
       // it.
       Div& row = cx.div().id("row").w(300).h(40).flex_row();
       // 33 % of 300 is 99, so the columns start at 0, 99 and 198 and end at 297. The remaining 3
       // px are not handed out.
       for (std::uint64_t i = 0; i < 3; ++i)
         row.child(cx.div().id(id("col", i)).w_pct(33).h_full());
       return root(cx).child(row);
     },
     {{{id("col", 0)}, at(0, 0, 99, 40)},
      {{id("col", 1)}, at(99, 0, 99, 40)},
      {{id("col", 2)}, at(198, 0, 99, 40)}}},
    {"a card with an aspect ratio, one with min-height 100, under a 3 px border",
     [](Cx& cx) -> Element& {
       // Borders count inside the sizes. Margins of 3 leave "ratio" 200 wide, and ratio 2 makes it
       // 100 high, border included. "empty" stays at its minimum of 100, while "tall" grows to 120
       // + 2 * 3 = 126, with its content 3 px inside the border.
       return root(cx).child(
           cx.div()
               .id("column")
               .w(206)
               .flex_col()
               .child(cx.div().id("ratio").mx(3).aspect_ratio(2).border(3))
               .child(cx.div().id("empty").min_h(100).border(3))
               .child(cx.div().id("tall").min_h(100).border(3).child(box(cx, "content", 10, 120))));
     },
     {{{"ratio"}, at(3, 0, 200, 100)},
      {{"empty"}, at(0, 100, 206, 100)},
      {{"tall"}, at(0, 200, 206, 126)},
      {{"content"}, at(3, 203, 10, 120)}}},
    {"absolute children with inset 0, negative insets and static positions",
     [](Cx& cx) -> Element& {
       // Gets its id only when it is added below, as "block-parent". It is the second block in the
       // root and so starts at y = 100, which puts the icon's static position at 100 + 2 + 10 =
       // 112.
       Div& frame = cx.div().w(200).h(100).p(10).border(2);
       // Insets count from the inner edge of the border, ignoring padding: "cover" is 200 - 4 =
       // 196 wide, and the badge's right edge lies at 198 + 8 = 206, so it starts at 184. An axis
       // without insets falls back to where the flex row would centre the child alone: 90 and 45
       // for "centred", x = 80 for "credit", whose bottom inset gives y = 98 - 4 - 10 = 84.
       return root(cx)
           .child(cx.div()
                      .id("flex-parent")
                      .w(200)
                      .h(100)
                      .p(10)
                      .border(2)
                      .flex_row()
                      .items_center()
                      .justify_center()
                      .child(cx.div().id("cover").absolute().inset(0))
                      .child(box(cx, "badge", 22, 16).absolute().top(-8).right(-8))
                      .child(box(cx, "centred", 20, 10).absolute())
                      .child(box(cx, "credit", 40, 10).absolute().bottom(4)))
           .child(frame.id("block-parent").child(box(cx, "icon", 20, 10).absolute()));
     },
     {{{"cover"}, at(2, 2, 196, 96)},
      {{"badge"}, at(184, -6, 22, 16)},
      {{"centred"}, at(90, 45, 20, 10)},
      {{"credit"}, at(80, 84, 40, 10)},
      {{"icon"}, at(12, 112, 20, 10)}}},
    {"three text pieces wrap at 296 px",
     [](Cx& cx) -> Element& {
       // Padding leaves 340 - 44 = 296. The title does not fit beside the first piece, so it moves
       // to a line of its own and breaks into two; with the last piece that makes four lines, 78
       // px. The question keeps its set height of 82 although only 38 of it is inside the padding.
       // The fractional widths depend on Lato's metrics.
       return root(cx).child(cx.div().id("modal").w(340).child(
           cx.div()
               .id("question")
               .h(82)
               .p(22)
               .child(
                   cx.div()
                       .id("pieces")
                       .flex_row()
                       .flex_wrap()
                       .child(cx.text("Are you sure you want delete\u00a0").id("first"))
                       .child(
                           cx.text("A collection whose title runs on well past the end of one line")
                               .id("title")
                               .font_weight(700))
                       .child(cx.text("\u00a0collection and all of its contents?").id("last")))));
     },
     {{{"question"}, at(0, 0, 340, 82)},
      {{"pieces"}, at(22, 22, 296, 19.5f * 4)},
      {{"first"}, at(22, 22, 169.3125f, 19.5f)},
      {{"title"}, at(22, 22 + 19.5f, 296, 39)},
      {{"last"}, at(22, 22 + 19.5f + 39, 188.734375f, 19.5f)}}},
    {"a toast wraps at max-width 320",
     [](Cx& cx) -> Element& {
       // The stack is as wide as the capped toast, so it starts at 1200 - 20 - 320 = 860. The text
       // gets 320 - 24 - 35 = 261, needs two lines of 19.5, and with the padding makes 12 + 39 +
       // 12 = 63.
       return root(cx).child(
           cx.div().id("stack").absolute().top(20).right(20).flex_col().items_end().gap(10).child(
               cx.div()
                   .id(id("toast", 1))
                   .max_w(320)
                   .pt(12)
                   .pr(35)
                   .pb(12)
                   .pl(24)
                   .child(cx.text("The photo was added to your collection of favourite mountain "
                                  "views")
                              .id("message"))));
     },
     {{{"stack"}, at(860, 20, 320, 63)},
      {{id("toast", 1)}, at(860, 20, 320, 63)},
      {{"message"}, at(884, 32, 261, 39)}}},
    {"a height for the width, in a column of a stretching row and in a block",
     [](Cx& cx) -> Element& {
       // The first column asks for twice its width: the row takes that height, and the column
       // keeps its own where a stretched one would grow to the row's.
       return root(cx).child(
           cx.div()
               .id("row")
               .w(300)
               .flex_row()
               .child(cx.div().id("tall").w(100).height_for_width([](float w) { return 2 * w; }))
               .child(cx.div().id("short").w(50).flex_col().child(
                   cx.div().id("spacer").height_for_width([](float w) { return w + 1; })))
               .child(cx.div().id("asks").w(40).height_for_width([](float w) { return w; })));
     },
     {{{"row"}, at(0, 0, 300, 200)},
      {{"tall"}, at(0, 0, 100, 200)},
      {{"short"}, at(100, 0, 50, 200)},
      {{"spacer"}, at(100, 0, 50, 51)},
      {{"asks"}, at(150, 0, 40, 40)}}},
    {"a line height of 1.5 is inherited by a 25 px child",
     [](Cx& cx) -> Element& {
       // No width is set, so the label spans the window's 1200. Its height is 25 * 1.5 = 37.5;
       // inheriting the root's computed 19.5 px instead would fail here.
       return root(cx).child(
           cx.div().id("empty-state").text_size(25).child(cx.text("No Photos Found").id("label")));
     },
     {{{"label"}, at(0, 0, 1200, 37.5f)}}},
};

// One window serves the whole table, so a case also checks that nothing of the previous tree is
// left in the lookup.
TEST(Layout, PlacesBoxesExactly) {
  TestWindow window({1200, 800});
  for (const LayoutCase& row : layout_cases) {
    SCOPED_TRACE(row.name);
    window.set_render(row.render);
    window.layout();
    for (const Expect& expect : row.expect) {
      SCOPED_TRACE(to_string(expect.path));
      // A failed comparison does not end the loop, so one run reports the other elements and cases
      // too.
      EXPECT_EQ(window.bounds(expect.path), expect.bounds) << window.dump_tree();
    }
  }
}

// Family and colour are set at the root alone and read at the text leaves, while size, weight and
// line height are overridden on the div between them.
TEST(Layout, TextStyleIsInheritedAndResolvesFaces) {
  TestWindow window({400, 300});
  window.set_render([](Cx& cx) -> Element& {
    return root(cx)
        .text_color(hex(0x73767b))
        .child(cx.div().id("title").text_size(25).font_weight(900).child(cx.text("LUMORA").id("t")))
        .child(cx.div().id("bold").font_weight(700).child(cx.text("Sign in").id("b")))
        .child(cx.div().id("tick").line_height_px(12).text_size(9).child(cx.text("✓").id("k")));
  });
  window.layout();

  struct Row {
    IdPath path;
    float size;
    int weight;
    float line_height;
    const char* face;
  };
  // Nothing in this tree sets a weight of 400; it is the default where no ancestor gives one.
  const Row rows[] = {{{"root"}, 13, 400, 19.5f, "Lato Regular"},
                      {{"t"}, 25, 900, 37.5f, "Lato Black"},
                      {{"b"}, 13, 700, 19.5f, "Lato Bold"},
                      {{"k"}, 9, 400, 12, "Lato Regular"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(to_string(row.path));
    auto style = window.style(row.path);
    // Ends the test on a path without a style, before the style is dereferenced below.
    ASSERT_TRUE(style);
    EXPECT_EQ(style->text.family, "Lato");
    EXPECT_EQ(style->text.size, row.size);
    EXPECT_EQ(style->text.weight, row.weight);
    EXPECT_EQ(style->text.color, hex(0x73767b));
    // A factor is multiplied by the element's own size, while a height set in pixels stays as it
    // is: 12 for the 9 px tick.
    EXPECT_EQ(style->text.line_height.resolve(style->text.size), row.line_height);
    EXPECT_EQ(window.font_face(row.path), row.face);
  }
  // The 25 px title keeps the root's factor, not its 19.5 px.
  EXPECT_EQ(window.bounds({"t"})->size.height, 37.5f);
  // With the root's factor this would be 9 * 1.5 = 13.5.
  EXPECT_EQ(window.bounds({"k"})->size.height, 12);
}

// A width of 1 is narrower than any word, so the text breaks wherever it may and its height counts
// the break opportunities: three lines are 58.5 px.
TEST(Layout, TextWrapsAtTheAvailableWidthButNotAtNoBreakSpaces) {
  TestWindow window({400, 300});
  struct Row {
    const char* name;
    const char* text;
    float width;
    float lines;
  };
  const Row rows[] = {
      {"fits on one line", "Download now", 300, 1},
      {"wraps at spaces", "one two three", 1, 3},
      {"no-break spaces hold words together", "one\u00a0two\u00a0three", 1, 1},
      {"mixed", "one\u00a0two three", 1, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    window.set_render([&](Cx& cx) -> Element& {
      return root(cx).child(cx.div().w(row.width).child(cx.text(row.text).id("text")));
    });
    window.layout();
    EXPECT_EQ(window.bounds({"text"})->size.height, 19.5f * row.lines) << window.dump_tree();
  }
}

TEST(Layout, ScrollAreaReportsContentAndMovesItsChildren) {
  TestWindow window({400, 300});
  // Lives outside the render function because elements are rebuilt while the scroll offset has to
  // carry over to the next layout.
  ScrollHandle handle;
  EXPECT_EQ(handle.bounds(), Bounds{});  // nothing before the first layout
  window.set_render([&](Cx& cx) -> Element& {
    Div& area = cx.div().id("main").size_full().p(10).overflow_y_scroll().track_scroll(handle);
    for (std::uint64_t i = 0; i < 10; ++i) area.child(box(cx, id("card", i), 50, 100));
    return root(cx).child(area.child(cx.scrollbar(handle).id("bar")));
  });
  window.layout();
  EXPECT_EQ(handle.bounds(), at(0, 0, 400, 300));
  // Ten cards of 100 and twice the padding of 10 make 1020 of content in a viewport of 300, so it
  // can scroll by 720. Nothing overflows sideways.
  EXPECT_EQ(handle.max_offset(), (Size{0, 1020 - 300}));
  EXPECT_EQ(window.bounds({id("card", 0)}), at(10, 10, 50, 100));

  struct Row {
    float set;
    float used;
  };
  // Offsets are negative when scrolled down and are held between -720 and 0, so -5000 ends at -720
  // and 40 at 0.
  const Row rows[] = {{-250, -250}, {-5000, -720}, {40, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.set);
    // Setting the offset marks the window dirty; the clamped value and the moved children are read
    // after the next layout.
    handle.set_offset({0, row.set});
    EXPECT_TRUE(window.dirty());
    window.layout();
    EXPECT_EQ(handle.offset().y, row.used);
    // The second card rests at 10 + 100 = 110, so an offset of -250 puts it at -140, above the
    // viewport.
    EXPECT_EQ(window.bounds({id("card", 1)})->top(), 110 + row.used);
    EXPECT_EQ(window.bounds({"bar"})->top(), 0);  // the scrollbar stays in the viewport
  }
}

TEST(Layout, AnchoredOverlaySitsAtItsHostAndSwitchesCornersToStayInside) {
  TestWindow window({400, 300});
  struct Row {
    const char* name;
    Point host;
    // The corner of the menu that is pinned to the host's position plus the offset.
    AnchorCorner corner;
    Point offset;
    Point expected;
  };
  // The menu is 100 x 100. Pinned by its bottom left at 150 - 4 = 146, its top is 46. In the third
  // row the pin at 274 would put the bottom at 374, past 300, so the bottom corner is used and the
  // top becomes 174; the offset itself is not mirrored. In the last row 350 + 100 passes 400, so
  // the right corner is pinned and the left edge is 250.
  const Row rows[] = {
      {"under the host", {50, 50}, AnchorCorner::TopLeft, {-10, 22}, {40, 72}},
      {"above the host", {50, 150}, AnchorCorner::BottomLeft, {0, -4}, {50, 46}},
      {"flips up near the bottom", {50, 250}, AnchorCorner::TopLeft, {0, 24}, {50, 174}},
      {"flips left near the right edge", {350, 50}, AnchorCorner::TopLeft, {0, 24}, {250, 74}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    window.set_render([&](Cx& cx) -> Element& {
      Div& host = cx.div().id("host").absolute().left(row.host.x).top(row.host.y).w(30).h(20);
      Anchored& menu = cx.anchored().corner(row.corner).offset(row.offset).switch_anchor();
      menu.child(box(cx, "menu", 100, 100));
      // The host is 30 x 20 and clips, yet the deferred menu inside it keeps its full size and is
      // placed against the window.
      return root(cx).child(host.overflow_hidden().child(cx.deferred(menu, 1)));
    });
    window.layout();
    EXPECT_EQ(window.bounds({"menu"}), at(row.expected.x, row.expected.y, 100, 100))
        << window.dump_tree();
  }
}

// The div around the second spinner has no id and adds no step to the path.
TEST(Layout, IdPathsTellApartElementsWithTheSameId) {
  TestWindow window({400, 300});
  window.set_render([](Cx& cx) -> Element& {
    return root(cx)
        .child(cx.div().id("global-loading").child(box(cx, "spinner", 30, 30)))
        .child(cx.div().id("grid").child(cx.div().child(box(cx, "spinner", 30, 30))));
  });
  window.layout();
  const std::vector<IdPath> expected = {{"root", "global-loading", "spinner"},
                                        {"root", "grid", "spinner"}};
  EXPECT_EQ(window.find({"spinner"}), expected);
  EXPECT_EQ(window.bounds({"spinner"}), std::nullopt);  // ambiguous
  // One more id makes the path unique. The grid lies below the first block, which is 30 high.
  EXPECT_EQ(window.bounds({"grid", "spinner"}), at(0, 30, 30, 30));
}

TEST(Frame, NotifyRequestsOneFrameAndRebuildsFromState) {
  TestWindow window({400, 300});
  int requests = 0;
  int renders = 0;
  int width = 10;
  // Counts requests without running a frame, so the test decides when one happens.
  window.set_frame_requester([&] { ++requests; });
  window.set_render([&](Cx& cx) -> Element& {
    ++renders;
    // Limited to the second render, the one frame() runs below, so that exactly one further
    // request follows.
    if (renders == 2) cx.window().notify();  // a notify during a render asks for the next frame
    return root(cx).child(box(cx, "box", static_cast<float>(width), 10));
  });
  window.layout();
  window.notify();
  window.notify();
  EXPECT_EQ(requests, 1);  // coalesced
  // Changed after the notifies and still picked up, since the tree is built when the frame runs.
  width = 20;
  window.frame();
  // The frame has used up the earlier request, so the notify made during its render counts as a
  // new one and leaves the window dirty.
  EXPECT_EQ(requests, 2);
  EXPECT_TRUE(window.dirty());
  EXPECT_EQ(window.bounds({"box"})->size.width, 20);
}

}  // namespace
}  // namespace uikit
