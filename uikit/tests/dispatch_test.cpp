/*
 * Builds small element trees in a TestWindow, sends them mouse, wheel and key input, and compares
 * what the listeners logged, or what the window reports, with an expected result. A test installs
 * its render function, lays the window out so that elements have places to hit, and then sends
 * input; state changed from outside needs notify and another layout before it shows. The listeners
 * and render functions hold references to locals of the test, so logs, flags and focus handles are
 * declared to outlive the input. The mouse table gives each row a new window, while the wheel,
 * action and key tables run their rows on shared windows, where order can matter. The last tests
 * cover action identity, the action registry and keystroke parsing without a window.
 */
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "uikit/app.hpp"
#include "uikit/test_window.hpp"

namespace uikit {
namespace {

using Log = std::vector<std::string>;

// The log is held by reference and must outlive the listener; the name is copied because the
// listener runs after this call has returned. The name is logged before the stop, so a listener
// that stops a press still appears in the log.
MouseDownListener log_press(Log& log, std::string name, bool stop = false) {
  return [&log, name, stop](const MouseDownEvent&, EventCx& cx) {
    log.push_back(name);
    if (stop) cx.stop_propagation();
  };
}

// The click counterpart of log_press, with the same lifetime rule for the log. By default the
// click travels on to whatever else is under the pointer.
ClickListener log_click(Log& log, std::string name, bool stop = false) {
  return [&log, name, stop](const ClickEvent&, EventCx& cx) {
    log.push_back(name);
    if (stop) cx.stop_propagation();
  };
}

// Fills the window and is the reference box for absolute children, so an overlay with inset(0)
// covers the whole window. The returned reference lets a test go on chaining listeners and
// children.
Div& root(Cx& cx) { return cx.div().id("root").size_full().relative(); }

// One tree, one gesture and the complete log it must leave. The log is compared as a whole, so a
// surplus call or a wrong order fails just as a missing call does.
struct DispatchCase {
  const char* name;
  // May run more than once for a row, since a rebuild calls it again; it must then give the same
  // ids for the same elements.
  std::function<Element&(Cx&, Log&, FocusHandle&)> render;
  std::function<void(TestWindow&)> act;
  Log expected;
  // Compared for each row, so the default also proves that the other gestures leave the handle
  // without focus.
  bool root_focused = false;
};

const DispatchCase dispatch_cases[] = {
    {"a menu entry that stops its click over a card keeps it from the card",
     [](Cx& cx, Log& log, FocusHandle&) -> Element& {
       // The offset and the width of 100 keep the menu over the 200 x 200 card, so a click on the
       // entry is over both.
       Anchored& menu = cx.anchored().offset({10, 10});
       menu.child(cx.div().id("menu").w(100).child(
           cx.div().id("entry").h(20).on_click(log_click(log, "entry", true))));
       // The deferred menu hangs below the card in the tree although it paints in front. The card
       // could therefore get the click both as an ancestor and as the element behind.
       return root(cx).child(cx.div()
                                 .id(id("card", 1))
                                 .size(200, 200)
                                 .on_click(log_click(log, "card"))
                                 .child(cx.deferred(menu, 1)));
     },
     [](TestWindow& w) { w.click({"entry"}); },
     {"entry"}},
    {"without the stop the card behind gets the click too",
     [](Cx& cx, Log& log, FocusHandle&) -> Element& {
       // The same tree as in the row before, less the stop. The entry is in front and logs first,
       // then the card.
       Anchored& menu = cx.anchored().offset({10, 10});
       menu.child(cx.div().id("menu").w(100).child(
           cx.div().id("entry").h(20).on_click(log_click(log, "entry"))));
       return root(cx).child(cx.div()
                                 .id(id("card", 1))
                                 .size(200, 200)
                                 .on_click(log_click(log, "card"))
                                 .child(cx.deferred(menu, 1)));
     },
     [](TestWindow& w) { w.click({"entry"}); },
     {"entry", "card"}},
    {"a capture press-outside runs before the inner press handler",
     [](Cx& cx, Log& log, FocusHandle&) -> Element& {
       // The search box comes later in the tree than the menu, so going from the front backwards
       // would log "inner" first. The expected order holds because press-outside listeners run in
       // the earlier capture phase.
       return root(cx)
           .child(cx.div().id("menu").size(100, 100).on_mouse_down_out(log_press(log, "outside")))
           .child(cx.div().id("search").size(100, 30).on_mouse_down(MouseButton::Left,
                                                                    log_press(log, "inner")));
     },
     [](TestWindow& w) { w.press({"search"}); },
     {"outside", "inner"}},
    {"a press inside does not count as outside",
     [](Cx& cx, Log& log, FocusHandle&) -> Element& {
       // The right-button listener proves that the press arrived; without it an empty log could
       // also mean that nothing was hit.
       return root(cx).child(cx.div()
                                 .id("menu")
                                 .size(100, 100)
                                 .on_mouse_down_out(log_press(log, "outside"))
                                 .on_mouse_down(MouseButton::Right, log_press(log, "right")));
     },
     [](TestWindow& w) { w.right_press({"menu"}); },
     {"right"}},
    {"an occluding overlay blocks clicks beneath",
     [](Cx& cx, Log& log, FocusHandle&) -> Element& {
       // The overlay is added after the button and so lies in front of it. It has no listener of
       // its own: occlude alone must keep the click from the button.
       return root(cx)
           .child(cx.div().id("button").size(100, 30).on_click(log_click(log, "button")))
           .child(cx.div().id("global-loading").absolute().inset(0).occlude());
     },
     [](TestWindow& w) {
       // Coordinates instead of an id, because the click should go to whatever lies in front
       // there. The point is the middle of the 100 x 30 button.
       w.click(Point{50, 15});
     },
     {}},
    {"a toggle inside a clickable row stops the row's press",
     [](Cx& cx, Log& log, FocusHandle&) -> Element& {
       // Both elements listen for the same button. The toggle is the inner one and hears the press
       // first, so its stop can still keep it from the row.
       return root(cx).child(cx.div()
                                 .id("row")
                                 .size(300, 30)
                                 .flex_row()
                                 .on_mouse_down(MouseButton::Left, log_press(log, "row"))
                                 .child(cx.div().id("toggle").size(40, 22).on_mouse_down(
                                     MouseButton::Left, log_press(log, "toggle", true))));
     },
     [](TestWindow& w) { w.press({"toggle"}); },
     {"toggle"}},
    {"a press that reaches the root focuses it",
     [](Cx& cx, Log&, FocusHandle& focus) -> Element& {
       // The card has no listener, so nothing stops the press on its way to the root, and the
       // tracked handle gets the focus.
       return root(cx).track_focus(focus).child(cx.div().id("card").size(100, 100));
     },
     [](TestWindow& w) { w.press({"card"}); },
     {},
     true},
    {"a stopped press does not focus the root",
     [](Cx& cx, Log& log, FocusHandle& focus) -> Element& {
       // Focusing belongs to the press's way up the tree: a child that stops the press also keeps
       // the focus from moving to the root.
       return root(cx).track_focus(focus).child(cx.div().id("tick").size(20, 20).on_mouse_down(
           MouseButton::Left, log_press(log, "tick", true)));
     },
     [](TestWindow& w) { w.press({"tick"}); },
     {"tick"}},
    {"press on A and release on B is no click",
     [](Cx& cx, Log& log, FocusHandle&) -> Element& {
       // Both boxes listen for clicks, so a click credited to either the pressed or the released
       // one would show in the log.
       return root(cx)
           .child(cx.div().id("a").size(50, 50).on_click(log_click(log, "a")))
           .child(cx.div().id("b").size(50, 50).on_click(log_click(log, "b")));
     },
     [](TestWindow& w) {
       w.press({"a"});
       w.release({"b"});
     },
     {}},
    {"a rebuild between press and release keeps the click",
     [](Cx& cx, Log& log, FocusHandle&) -> Element& {
       // The id with its number is what ties the pressed element to its successor, as a rebuild
       // creates the elements anew.
       return root(cx).child(
           cx.div().id(id("card", 7)).size(50, 50).on_click(log_click(log, "card")));
     },
     [](TestWindow& w) {
       w.press({id("card", 7)});
       // Asks for a rebuild while the button is down. A press remembered by element object instead
       // of by id would lose its click here.
       w.notify();
       w.release({id("card", 7)});
     },
     {"card"}},
};

TEST(Dispatch, MouseEventsFollowPaintOrderPhasesAndStops) {
  for (const DispatchCase& row : dispatch_cases) {
    SCOPED_TRACE(row.name);
    // The log and the handle are declared before the window and so are destroyed after it; the
    // window's listeners refer to both.
    Log log;
    FocusHandle focus;
    TestWindow window({400, 300});
    window.set_render([&](Cx& cx) -> Element& { return row.render(cx, log, focus); });
    window.layout();
    row.act(window);
    EXPECT_EQ(log, row.expected);
    EXPECT_EQ(focus.is_focused(window), row.root_focused);
  }
}

TEST(Dispatch, RefinementsFollowHoverGroupsAndPresses) {
  // Five different colors, so that each comparison tells which refinement was in force.
  const Rgba base = hex(0x111111), first = hex(0x222222), second = hex(0x333333),
             pressed = hex(0x444444), accent = hex(0x007aff);
  TestWindow window({400, 300});
  window.set_render([&](Cx& cx) -> Element& {
    return root(cx)
        .child(cx.div()
                   .id("button")
                   .size(100, 30)
                   .bg(base)
                   .text_color(base)
                   .hover({.background = first})
                   .hover({.background = second})  // replaces the first
                   .active({.background = pressed, .text_color = accent})
                   .on_click([](const ClickEvent&, EventCx&) {})
                   .child(cx.text("Go").id("label")))
        .child(cx.div()
                   .id(id("card", 3))
                   .group("card-3")
                   .mt(10)
                   .size(100, 100)
                   .child(cx.div()
                              .id(id("select", 3))
                              .size(20, 20)
                              .opacity(0)
                              .group_hover("card-3", {.opacity = 1.f})))
        .child(cx.div().id("other").size(100, 30).group_hover("card-4", {.opacity = 0.5f}));
  });
  window.layout();
  // The lookup is dereferenced without a check, so the path must name an element of the current
  // tree.
  auto background = [&](const IdPath& path) { return window.style(path)->style.background; };
  auto opacity = [&](const IdPath& path) { return window.style(path)->style.opacity; };

  EXPECT_EQ(background({"button"}), base);
  window.move_to({"button"});
  EXPECT_EQ(background({"button"}), second);
  window.press({"button"});
  // The pointer is still over the button, so hover and active both apply here; active wins.
  EXPECT_EQ(background({"button"}), pressed);
  EXPECT_EQ(window.style({"label"})->text.color, accent);  // the text below takes the refinement
  window.release({"button"});
  // The release ends only the active refinement. The pointer has not moved, so hover shows again,
  // and the label loses the accent that active alone had set.
  EXPECT_EQ(background({"button"}), second);
  EXPECT_EQ(window.style({"label"})->text.color, base);

  EXPECT_EQ(opacity({id("select", 3)}), 0);
  // The middle of the 100 x 100 card lies outside the 20 x 20 select in its corner. The select can
  // become opaque only through the group, not through a hover of its own.
  window.move_to({id("card", 3)});
  EXPECT_EQ(background({"button"}), base);
  EXPECT_EQ(opacity({id("select", 3)}), 1);  // group hover by name
  EXPECT_EQ(opacity({"other"}), 1);          // another group's refinement stays off
  window.notify();
  window.layout();  // hover survives a rebuild: it follows the pointer
  EXPECT_EQ(opacity({id("select", 3)}), 1);
  // No element is under the pointer any more, so the group's refinement has to end without a move
  // to another element.
  window.mouse_leave();
  EXPECT_EQ(opacity({id("select", 3)}), 0);
}

// The overlay appears under a pointer that stands still. Hover has to be worked out again from the
// new layout, because no mouse event follows.
TEST(Dispatch, OcclusionStopsHoverBeneath) {
  TestWindow window({400, 300});
  bool loading = false;
  window.set_render([&](Cx& cx) -> Element& {
    // The reference is kept so that the overlay can be added last, in front of the button.
    Div& r =
        root(cx).child(cx.div().id("button").size(100, 30).hover({.background = hex(0x00ff00)}));
    if (loading) r.child(cx.div().id("global-loading").absolute().inset(0).occlude());
    return r;
  });
  window.layout();
  window.mouse_move({50, 15});
  EXPECT_TRUE(window.is_hovered({"button"}));
  loading = true;
  // The window cannot notice that the captured flag changed; notify asks for the rebuild that
  // reads it.
  window.notify();
  window.layout();
  EXPECT_FALSE(window.is_hovered({"button"}));
  EXPECT_TRUE(window.is_hovered({"global-loading"}));
}

TEST(Scroll, WheelScrollsTheInnermostAreaAndClampsAndClipsHits) {
  TestWindow window({400, 300});
  ScrollHandle outer, inner;
  // Counts rebuilds, to show that a scroll by itself asks for one; the test does not call notify
  // after the wheel.
  int renders = 0;
  bool clicked = false;
  bool row_clicked = false;
  window.set_render([&](Cx& cx) -> Element& {
    ++renders;
    // Five rows of 40 px make 200 px in a viewport of 100, which leaves 100 px to scroll.
    Div& list = cx.div().id("list").h(100).overflow_y_scroll().track_scroll(inner);
    for (std::uint64_t i = 0; i < 5; ++i) {
      list.child(cx.div().id(id("row", i)).h(40).on_click([&](const ClickEvent&, EventCx&) {
        row_clicked = true;
      }));
    }
    Div& main = cx.div().id("main").size_full().overflow_y_scroll().track_scroll(outer);
    // The filler begins at y = 100, right below the list's viewport. The page is 100 + 600 = 700
    // px high in a window of 300, which leaves 400 px to scroll.
    main.child(list).child(cx.div().id("filler").h(600).on_click(
        [&](const ClickEvent&, EventCx&) { clicked = true; }));
    // The scrollbar shares the page's handle, so dragging its thumb changes the offset that the
    // test reads from outer.
    return root(cx).child(main.child(cx.scrollbar(outer).id("bar")));
  });
  window.layout();
  EXPECT_EQ(outer.max_offset().height, 400);
  EXPECT_EQ(inner.max_offset().height, 100);

  // The two offsets are the totals after the wheel event, not the change it makes. They are zero
  // or negative, because scrolling down moves the content up.
  struct Row {
    const char* name;
    IdPath target;
    WheelDelta delta;
    float outer_y;
    float inner_y;
  };
  // The rows build on each other. The list goes to -30, then one notch of 120 adds -60 and gives
  // -90, then -500 is cut at -100; the rest of that delta does not move the page. The page goes to
  // -250, and +1000 brings it back to 0 at most.
  const Row rows[] = {
      {"pixels scroll the list under the pointer", {"list"}, {{0, -30}, {}}, 0, -30},
      {"angle deltas in notches", {"list"}, {{}, {0, -120}}, 0, -90},
      {"the list stops at its end", {"list"}, {{0, -500}, {}}, 0, -100},
      {"outside the list the page scrolls", {"filler"}, {{0, -250}, {}}, -250, -100},
      {"and stops at the top", {"filler"}, {{0, 1000}, {}}, 0, -100},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const int before = renders;
    window.wheel(window.center_of(row.target), row.delta);
    window.layout();
    EXPECT_EQ(outer.offset().y, row.outer_y);
    EXPECT_EQ(inner.offset().y, row.inner_y);
    // Each row moves one of the offsets, so each has to cause at least one rebuild.
    EXPECT_GT(renders, before);
  }

  // Rows below the list's viewport are clipped away: a click there reaches the page beneath.
  inner.set_offset({0, 0});
  window.layout();
  // Row 3 starts at 3 * 40 = 120, past the 100 px viewport. The plain bounds ignore the clip,
  // while the visible bounds have no height left.
  EXPECT_EQ(window.bounds({id("row", 3)}), (Bounds{{0, 120}, {400, 40}}));
  EXPECT_EQ(window.visible_bounds({id("row", 3)})->size.height, 0);
  // This point is inside row 3's unclipped bounds, 120 to 160, and also inside the filler. Hit
  // testing by plain bounds would click the row.
  window.click(Point{200, 130});
  EXPECT_TRUE(clicked);
  EXPECT_FALSE(row_clicked);

  // Dragging the thumb scrolls in proportion: the track of 300 px stands for 700 px of page.
  outer.set_offset({0, 0});
  window.layout();
  const Bounds bar = *window.bounds({"bar"});
  // With the offset at 0 the thumb sits at the top of the track, so y = 10 grabs it.
  window.mouse_down({bar.left() + 4, 10}, MouseButton::Left);
  window.mouse_move({bar.left() + 4, 10 + 30});
  window.mouse_up({bar.left() + 4, 40}, MouseButton::Left);
  window.layout();
  // 30 px of thumb times 700 / 300 gives 70 px of page. The ratio is not exact in floating point,
  // hence the float comparison.
  EXPECT_FLOAT_EQ(outer.offset().y, -70);
}

namespace actions {
// The first argument becomes the prefix of the action's name, not a C++ namespace: the type is
// actions::FocusSearch and its name is "lumora::FocusSearch".
UIKIT_ACTION(lumora, FocusSearch)
UIKIT_ACTION(lumora, Quit)
UIKIT_ACTION(lumora, Dismiss)
}  // namespace actions

TEST(Actions, BubbleFromTheFocusThenReachTheApplication) {
  App app;
  Log log;
  // Application listeners come last: they run when no listener in the focused window's tree has
  // ended the dispatch, or when that tree has none.
  app.on_action<actions::FocusSearch>(
      [&](const actions::FocusSearch&, App&) { log.push_back("app focus"); });
  app.on_action<actions::Quit>([&](const actions::Quit&, App& a) {
    log.push_back("app quit");
    a.quit();
  });
  // The bindings belong to the application and hold for both windows. Dismiss gets a binding but
  // no application listener, so Escape counts as handled only where a window listens for it.
  app.bind_keys({KeyBinding("ctrl-f", actions::FocusSearch{}), KeyBinding("cmd-q", actions::Quit{}),
                 KeyBinding("escape", actions::Dismiss{})});
  FocusHandle focus;
  TestWindow main({400, 300}, &app);
  main.set_render([&](Cx& cx) -> Element& {
    return root(cx)
        .track_focus(focus)
        .key_context("Lumora")
        .on_action<actions::FocusSearch>([&](const actions::FocusSearch&, EventCx& cx) {
          log.push_back("root focus");
          // An action listener ends the dispatch unless it propagates. Key listeners work the
          // other way round: the event goes on unless they stop it.
          cx.propagate();  // lets the application see it too
        })
        .on_action<actions::Dismiss>(
            [&](const actions::Dismiss&, EventCx&) { log.push_back("root dismiss"); })
        .on_key_down([&](const KeyDownEvent& e, EventCx& cx) {
          log.push_back("key " + e.key);
          // The stop makes press_keys report ctrl-a as handled, while "left" passes through here
          // and is reported as unhandled.
          if (e.key == "a" && e.modifiers.control) cx.stop_propagation();
        })
        .child(cx.div().id("field").size(100, 20).on_key_down(
            [&](const KeyDownEvent& e, EventCx&) { log.push_back("field " + e.key); }));
  });
  main.layout();
  // Dispatch starts at the focused element and goes up. With the root focused, the field below it
  // is not on the way, so no row expects a "field" entry.
  focus.focus(main);

  // Shares the application but has no focus handle, key context or listener, so only the
  // application can answer here.
  TestWindow about({280, 196}, &app);
  about.set_render([&](Cx& cx) -> Element& { return root(cx).child(cx.text("About")); });
  about.layout();

  struct Row {
    const char* name;
    TestWindow* window;
    const char* keys;
    bool handled;
    Log expected;
  };
  // A key whose action was handled does not reach the key listeners: ctrl-f leaves no "key f". The
  // rows after cmd-q still work, because quit only records the request.
  const Row rows[] = {
      {"the root's listener in the bubble phase, then the application's",
       &main,
       "ctrl-f",
       true,
       {"root focus", "app focus"}},
      {"a root listener that handles it ends the dispatch",
       &main,
       "escape",
       true,
       {"root dismiss"}},
      {"an action only the application listens for", &main, "cmd-q", true, {"app quit"}},
      {"a key without a binding goes to the key listeners", &main, "ctrl-a", true, {"key a"}},
      {"an unhandled key travels on", &main, "left", false, {"key left"}},
      {"in a second window only the application's listener runs",
       &about,
       "ctrl-f",
       true,
       {"app focus"}},
      {"and escape does nothing there", &about, "escape", false, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    log.clear();
    EXPECT_EQ(row.window->press_keys(row.keys), row.handled);
    EXPECT_EQ(log, row.expected);
  }
  EXPECT_TRUE(app.quit_requested());
}

TEST(Actions, HaveTypeIdentityNamesAndARegistry) {
  const actions::FocusSearch a, b;
  const actions::Quit q;
  // These actions carry no data, so two of the same type are equal; comparing different types is
  // allowed and gives false.
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == q);
  EXPECT_EQ(a.name(), "lumora::FocusSearch");
  EXPECT_TRUE(a.clone()->same_type(a));
  const auto built = ActionRegistry::global().build("lumora::Quit", nlohmann::json::parse("{}"));
  ASSERT_TRUE(built);
  EXPECT_TRUE(built->same_type(q));
  // The registry is global and also knows actions that are not declared above. A null JSON value
  // is enough to build an action without data.
  EXPECT_EQ(ActionRegistry::global().build("input::Escape", nlohmann::json())->name(),
            "input::Escape");
  // An unknown name gives a null pointer, so callers have to check the result before using it.
  EXPECT_EQ(ActionRegistry::global().build("lumora::Missing", nlohmann::json()), nullptr);
}

TEST(Keystrokes, ParseAsBindingsWriteThem) {
  struct Row {
    const char* text;
    std::optional<Keystroke> expected;
  };
  // The last part is the key and what precedes it are modifiers, in whatever order. In "ctrl--"
  // the second dash is the key, while "ctrl-" has none. An unknown modifier, an unknown key name
  // or a capital letter rejects the whole text.
  const Row rows[] = {
      {"cmd-f", Keystroke{{.platform = true}, "f"}},
      {"ctrl-f", Keystroke{{.control = true}, "f"}},
      {"cmd-q", Keystroke{{.platform = true}, "q"}},
      {"ctrl-q", Keystroke{{.control = true}, "q"}},
      {"cmd-w", Keystroke{{.platform = true}, "w"}},
      {"cmd-m", Keystroke{{.platform = true}, "m"}},
      {"escape", Keystroke{{}, "escape"}},
      {"ctrl-shift-alt-left", Keystroke{{.control = true, .alt = true, .shift = true}, "left"}},
      {"ctrl--", Keystroke{{.control = true}, "-"}},
      {"", std::nullopt},
      {"ctrl-", std::nullopt},
      {"hyper-f", std::nullopt},
      {"ctrl-escapee", std::nullopt},
      {"F", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(parse_keystroke(row.text), row.expected);
  }
}

// keystroke ends the process where parse_keystroke would return nullopt. The modifier here is
// valid, so the unknown key name alone causes it.
TEST(KeystrokesDeathTest, AnUnparsableBindingIsFatal) {
  EXPECT_DEATH((void)keystroke("cmd-nokey"), "cannot parse the keystroke");
}

}  // namespace
}  // namespace uikit

namespace uikit {
namespace {

TEST(Keys, KeyDownBubblesFromTheFocusedElementToTheRoot) {
  Log log;
  FocusHandle root_focus, field_focus, other_focus;
  TestWindow window({400, 300});
  window.set_render([&](Cx& cx) -> Element& {
    // The helper is gone once render returns, so the listeners it makes hold the test's log by
    // reference and their own copy of the name.
    auto listener = [&](std::string name, bool stop) {
      return [&log, name, stop](const KeyDownEvent& e, EventCx& cx) {
        log.push_back(name + " " + e.key + (e.repeat ? " again" : ""));
        if (stop) cx.stop_propagation();
      };
    };
    // The box tracks no focus but still hears keys on their way up. The side element is the one
    // that stops them, so the root stays silent for it.
    return root(cx)
        .track_focus(root_focus)
        .on_key_down(listener("root", false))
        .child(cx.div()
                   .id("box")
                   .on_key_down(listener("box", false))
                   .child(cx.div()
                              .id("field")
                              .track_focus(field_focus)
                              .on_key_down(listener("field", false))))
        .child(cx.div().id("side").track_focus(other_focus).on_key_down(listener("side", true)));
  });
  window.layout();

  struct Row {
    const char* name;
    const FocusHandle* focus;
    KeyDownEvent event;
    Log expected;
  };
  // The events list the key, the modifiers and the repeat flag. Each row names its listeners from
  // the focused element outwards.
  const Row rows[] = {
      {"from the field up through its parents",
       &field_focus,
       {"x"},
       {"field x", "box x", "root x"}},
      {"a held key repeats",
       &field_focus,
       {"left", {}, true},
       {"field left again", "box left again", "root left again"}},
      {"a stop ends the bubble", &other_focus, {"x"}, {"side x"}},
      {"at the root only the root", &root_focus, {"x"}, {"root x"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    log.clear();
    row.focus->focus(window);
    // Sends the event itself rather than a text to parse, which is how a row can set the repeat
    // flag.
    window.key_down(row.event);
    EXPECT_EQ(log, row.expected);
  }
}

}  // namespace
}  // namespace uikit
