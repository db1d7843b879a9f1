// The steps both executors apply themselves, on the window and its clock: toasts, timers,
// focus, a re-render; the grid back at its top for a new list; and what the recording
// executor keeps for the test.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "lumora/core/state/operations.hpp"
#include "shell/commands_fixture.hpp"

namespace lumora::app {
namespace {

using namespace std::chrono_literals;
using testing::CommandView;
using testing::effects_of;
using testing::TestView;
using testing::toast_texts;

// Both timers start in one run, the longer one first, so they must fire by their delay and not by
// their place in the list. `settings` is a reference into the live view, so each check reads the
// value as it is by then.
TEST(TimerSteps, SendTheirMessageOnTheWindowsClock) {
  TestView t;
  const Settings& settings = t.view().core.settings;
  run_on_view(t.view(), effects_of(step::After{.delay = 1500ms, .msg = msg::ToggleTheme{}},
                                   step::After{.delay = 200ms, .msg = msg::ToggleSidebar{}}));
  t.executor->advance(199ms);
  EXPECT_FALSE(settings.sidebar_hidden);
  t.executor->advance(1ms);
  EXPECT_TRUE(settings.sidebar_hidden);
  const Theme before = settings.theme;
  // 199 + 1 + 1299 = 1499 ms since the start, one short of the 1500 ms delay; the next single
  // millisecond flips the theme.
  t.executor->advance(1299ms);
  EXPECT_EQ(settings.theme, before);
  t.executor->advance(1ms);
  EXPECT_NE(settings.theme, before);
}

TEST(TimerSteps, ATimerOfAViewThatIsGoneSendsNothing) {
  TestView t;
  run_on_view(t.view(), effects_of(step::After{.delay = 1s, .msg = msg::ToggleTheme{}}));
  // The view goes while its timer still waits. The clock then moves past the 1 s delay, so the
  // timer falls due with nobody to receive its message, and nothing may be left in the executor
  // afterwards.
  t.root.reset();
  t.executor->advance(2s);  // the message finds no view
  EXPECT_EQ(t.executor->pending(), 0u);
}

TEST(FocusSteps, MoveTheKeyboard) {
  TestView t;
  Lumora& view = t.view();
  uikit::TestWindow& window = *t.window;
  window.set_render([&view](uikit::Cx& cx) -> uikit::Element& {
    Controls& inputs = view.controls;
    return cx.div()
        .size_full()
        .track_focus(inputs.focus_handle)
        .child(cx.div().w(300).h(30).child(cx.input_view(inputs.search_input)))
        .child(cx.div().w(300).h(30).child(cx.input_view(inputs.collection_name_input)));
  });
  // The fixture's own render is an empty div. This frame puts the two inputs and the tracked root
  // handle into the window before the focus moves to them.
  window.frame();
  view.core.state.signed_in = true;
  t.send(msg::FocusSearch{});
  EXPECT_TRUE(view.controls.search_input.is_focused(window));
  run_on_view(view, effects_of(step::Focus{FocusTarget::CollectionNameInput}));
  EXPECT_TRUE(view.controls.collection_name_input.is_focused(window));
  run_on_view(view, effects_of(step::Focus{FocusTarget::Root}));
  EXPECT_TRUE(window.is_focused(view.controls.focus_handle));
}

TEST(RenderSteps, EveryRunReRendersOnce) {
  TestView t;
  uikit::TestWindow& window = *t.window;
  // Starts from a clean window, so that the dirty flag checked next can only come from the run,
  // which has no steps at all.
  window.frame();
  run_on_view(t.view(), ShellEffects{});
  EXPECT_TRUE(window.dirty()) << "a run notifies";
  window.frame();
  prepare_root_frame(t.view(), {1200, 800});
  EXPECT_FALSE(window.dirty()) << "a frame that asks nothing draws nothing more";
  t.view().core.state.signed_in = true;
  t.view().core.state.items = testing::photos(1, 30);
  t.view().core.state.has_more = true;
  // Same viewport as the call before, so only the state set in between can ask for another draw.
  prepare_root_frame(t.view(), {1200, 800});
  EXPECT_TRUE(window.dirty()) << "a list of a new length is drawn again";
}

// A run compares the generation the view last saw with the one in the state, and on any difference
// sets the scroll back to 0 and remembers the new value. The test must be for "different", not
// "greater": signing out goes from 5 down to 0 and still has to reset the grid.
TEST(ListGeneration, ANewListScrollsTheGridToTheTop) {
  struct Row {
    const char* name;
    std::uint64_t seen;
    std::uint64_t generation;
    uikit::Point offset_after;
  };
  const Row rows[] = {{"same list", 3, 3, {0, -300}},
                      {"new list", 3, 4, {0, 0}},
                      {"signed out: back to 0", 5, 0, {0, 0}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TestView t;
    Lumora& view = t.view();
    view.frame.seen_list_generation = row.seen;
    view.core.state.list_generation = row.generation;
    view.controls.grid_scroll_handle.set_offset({0, -300});
    run_on_view(view, ShellEffects{});
    EXPECT_EQ(view.controls.grid_scroll_handle.offset(), row.offset_after);
    EXPECT_EQ(view.frame.seen_list_generation, row.generation);
  }
}

// After a scroll, a colour, aspect or shuffle change keeps the old photos where they are
// while the new list loads, and shows the new list from its top once its first page is there.
TEST(ListGeneration, AFilterOrShuffleChangeShowsItsFirstPageFromTheTop) {
  struct Row {
    const char* name;
    Msg change;
  };
  const Row rows[] = {{"colour", msg::ChooseColor{"#ff0000"}},
                      {"aspect", msg::ChooseAspect{Aspect::Square}},
                      {"shuffle", msg::ToggleShuffle{}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CommandView c;
    AppState& state = c.state();
    state.signed_in = true;
    state.items = testing::photos(1, 60);
    state.listing_url = "https://lumora.test/api/v2/endpoint.json";
    // This empty run lets the view take note of the present list generation before the scroll is
    // set. A later jump to the top then belongs to the change under test.
    run_on_view(c.view(), ShellEffects{});
    c.view().controls.grid_scroll_handle.set_offset({0, -300});
    (void)c.t.steps();

    c.t.send(row.change);
    EXPECT_EQ(c.view().controls.grid_scroll_handle.offset(), (uikit::Point{0, -300}));
    std::optional<LoadItems> load;
    // A request is kept inside an Effects step, not as a step of its own, so both levels are
    // searched for the LoadItems.
    for (const Effects& effects : testing::steps_of<Effects>(c.t.steps())) {
      for (const Effect& effect : effects.effects) {
        if (const auto* one = std::get_if<LoadItems>(&effect)) load = *one;
      }
    }
    ASSERT_TRUE(load.has_value()) << "no list asked for";
    // The answer repeats the request number, append flag and source of the load that was really
    // asked for, so it is the reply to that load and not to some other one.
    c.t.send(msg::RequestAnswered{ItemsLoaded{.result = ItemsPage{.items = testing::photos(61, 90)},
                                              .request = load->request,
                                              .append = load->append,
                                              .source = load->source}});
    EXPECT_EQ(state.items.front().id, 61u);
    EXPECT_EQ(c.view().controls.grid_scroll_handle.offset(), (uikit::Point{0, 0}));
  }
}

TEST(RecordingExecutor, ShowsARecordsToastsBeforeItsRequestsAreAnswered) {
  CommandView c;
  (void)sign_in_with_token(c.state(), "stale");
  const Effects record{.effects = {LoadUserData{}}, .messages = {"first", "second"}};
  // The run does two things with one record: its messages become toasts at once, and the record is
  // also kept whole for the test to answer.
  run_on_view(c.view(), effects_of(record));
  EXPECT_EQ(c.toasts(), (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(c.t.steps(), std::vector<Step>{record}) << "kept whole, its messages with it";

  // The failed answer adds its own toast after the first two, which are still there because the
  // virtual clock has not moved, and it ends the signing in.
  c.t.send(msg::RequestAnswered{
      failed_result(LoadUserData{}, api_error::Offline{.error = "could not connect"})});
  EXPECT_EQ(c.toasts(),
            (std::vector<std::string>{"first", "second", "Offline - could not connect to server"}));
  EXPECT_FALSE(c.state().signing_in);
}

// Of the five steps, the toast and the focus change are applied on the spot and so are missing
// from the kept list; the other three stay in the order they were given.
TEST(RecordingExecutor, KeepsEveryOtherStepInOrder) {
  TestView t;
  const ShellEffects effects =
      effects_of(step::SaveSettings{}, step::Toast{"shown"}, step::OpenUrl{"https://x.test"},
                 step::Focus{FocusTarget::Root}, step::Quit{});
  run_on_view(t.view(), effects);
  EXPECT_EQ(t.steps(), (std::vector<Step>{step::SaveSettings{}, step::OpenUrl{"https://x.test"},
                                          step::Quit{}}));
  EXPECT_TRUE(t.steps().empty()) << "taken";
  EXPECT_EQ(toast_texts(t.view()), std::vector<std::string>{"shown"});
}

}  // namespace
}  // namespace lumora::app
