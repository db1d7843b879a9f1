// The root view's start: the token, the first state and the ledger, the drag-out folder's
// clean-up first, the first requests, the release check; and the inputs' listeners that only
// send messages.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lumora/core/ledger/ledger.hpp"
#include "shell/commands_fixture.hpp"

namespace lumora::app {
namespace {

using testing::CommandView;
using testing::photo;
using testing::TestView;

TEST(Start, WithAStoredTokenAsksForFeedAndLibraryThenChecksForARelease) {
  AppContext context;
  auto store = std::make_unique<MemoryTokenStore>();
  ASSERT_TRUE(store->save("stored-token").has_value());
  context.token_store = std::move(store);
  TestView t(std::move(context));
  t.start();
  const AppState& state = t.view().core.state;
  // The main layout shows at once, before anything has been answered.
  EXPECT_TRUE(state.signed_in);
  EXPECT_TRUE(state.signing_in);
  EXPECT_EQ(state.token, "stored-token");
  EXPECT_EQ(t.steps(),
            (std::vector<Step>{step::ClearDragOutFolder{},
                               Effects{.effects = {LoadBootstrap{.request = 1}, LoadUserData{}}},
                               step::CheckForUpdate{}}));
  EXPECT_TRUE(t.view().core.toasts.empty());
}

TEST(Start, WithoutATokenOnlyChecksForAReleaseAndStillLoadsTheLedger) {
  CommandView c;
  const Entry entry = new_ledger_entry(Item{.id = 17, .extension = "jpg"}, std::nullopt,
                                       c.dir.path() / "17.jpg", testing::fixed_now);
  ASSERT_TRUE(save_ledger(Ledger{.entries = {entry}}, *c.t.services().ledger_path).has_value());
  c.t.start();
  EXPECT_FALSE(c.state().signed_in);
  EXPECT_EQ(c.state().ledger_entries, std::vector<Entry>{entry});
  EXPECT_EQ(c.t.steps(), (std::vector<Step>{step::ClearDragOutFolder{}, step::CheckForUpdate{}}));
}

// The four inputs drawn as the views draw them.
void draw_inputs(TestView& t) {
  Lumora& view = t.view();
  t.window->set_render([&view](uikit::Cx& cx) -> uikit::Element& {
    Controls& inputs = view.controls;
    return cx.div()
        .size_full()
        .track_focus(inputs.focus_handle)
        .child(cx.div().w(300).h(30).child(cx.input_view(inputs.email_input)))
        .child(cx.div().w(300).h(30).child(cx.input_view(inputs.password_input)))
        .child(cx.div().w(300).h(30).child(cx.input_view(inputs.search_input)))
        .child(cx.div().w(300).h(30).child(cx.input_view(inputs.collection_name_input)));
  });
  t.window->frame();
}

TEST(Inputs, SearchFocusOpensAndBlurClosesTheRecentSearches) {
  TestView t;
  draw_inputs(t);
  const Popups& popups = t.view().popups;
  t.view().controls.search_input.focus(*t.window);
  t.window->frame();
  EXPECT_TRUE(popups.search_focused);
  EXPECT_TRUE(popups.recent_menu_open);
  t.window->focus(t.view().controls.focus_handle);
  t.window->frame();
  EXPECT_FALSE(popups.search_focused);
  EXPECT_FALSE(popups.recent_menu_open);
}

TEST(Inputs, EnterSubmitsWhatEachInputIsFor) {
  TestView t;
  draw_inputs(t);
  Lumora& view = t.view();
  Controls& inputs = view.controls;

  inputs.email_input.set_text("ann@lumora.test");
  t.window->key_into(inputs.password_input, Qt::Key_Return);
  EXPECT_TRUE(view.core.state.signing_in) << "Enter in Password signs in";
  EXPECT_EQ(testing::steps_of<Effects>(t.steps()).size(), 1u);
  t.window->key_into(inputs.email_input, Qt::Key_Return);
  EXPECT_TRUE(testing::steps_of<Effects>(t.steps()).empty()) << "one sign-in at a time";

  t.window->type(inputs.search_input, "harbour");
  t.window->key_into(inputs.search_input, Qt::Key_Return);
  EXPECT_EQ(view.core.settings.recent_searches, std::vector<std::string>{"harbour"});

  view.popups.collection_dialog = CollectionDialog{};
  t.window->type(inputs.collection_name_input, "Trips");
  t.window->key_into(inputs.collection_name_input, Qt::Key_Return);
  EXPECT_EQ(view.popups.collection_dialog, std::nullopt) << "Enter submits the dialog";
}

}  // namespace
}  // namespace lumora::app
