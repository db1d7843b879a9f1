// The root view's start: the token, the first state and the ledger, the drag-out folder's
// clean-up first, the first requests, the release check; and the inputs' listeners that only
// send messages.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lumora/core/ledger/ledger.hpp"
#include "shell/commands_fixture.hpp"
#include "shell/runtime_fixture.hpp"
#include "test_support/files.hpp"

namespace lumora::app {
namespace {

using testing::CommandView;
using testing::photo;
using testing::TestView;

// The test sends TokenLoaded itself in place of the keyring's answer, so the state before the
// answer and the state after it can be checked separately.
TEST(Start, WithAStoredTokenAsksForFeedAndLibraryThenChecksForARelease) {
  TestView t;
  t.start();
  // The keyring and the ledger file are read off the UI thread; only a spinner shows meanwhile.
  EXPECT_EQ(t.steps(),
            (std::vector<Step>{step::ClearDragOutFolder{}, step::LoadToken{}, step::LoadLedger{}}));
  EXPECT_TRUE(t.view().core.token_loading);

  t.send(msg::TokenLoaded{"stored-token"});
  const AppState& state = t.view().core.state;
  // The main layout shows at once, before anything has been answered.
  EXPECT_FALSE(t.view().core.token_loading);
  EXPECT_TRUE(state.signed_in);
  // Both flags are true at this point: a stored token counts as signed in at once, while the
  // requests made with it still wait for their answers.
  EXPECT_TRUE(state.signing_in);
  EXPECT_EQ(state.token, "stored-token");
  // The three steps of the start are absent because the earlier call to steps() took them. What
  // remains is the work of TokenLoaded alone: both requests in one Effects, then the release
  // check.
  EXPECT_EQ(t.steps(),
            (std::vector<Step>{Effects{.effects = {LoadBootstrap{.request = 1}, LoadUserData{}}},
                               step::CheckForUpdate{}}));
  EXPECT_TRUE(t.view().core.toasts.empty());
}

TEST(Start, WithoutATokenOnlyChecksForAReleaseAndStillLoadsTheLedger) {
  CommandView c;
  c.t.start();
  (void)c.t.steps();
  // A TokenLoaded without a value is the answer when no token is stored. The steps of the start
  // were dropped just above, so the release check is the only step left to find.
  c.t.send(msg::TokenLoaded{});
  EXPECT_FALSE(c.state().signed_in);
  EXPECT_EQ(c.t.steps(), std::vector<Step>{step::CheckForUpdate{}});

  // Entries recorded while the file was read stay in front of it.
  const Entry old = new_ledger_entry(Item{.id = 17, .extension = "jpg"}, std::nullopt,
                                     c.dir.path() / "17.jpg", testing::fixed_now);
  const Entry recorded = new_ledger_entry(Item{.id = 18, .extension = "jpg"}, std::nullopt,
                                          c.dir.path() / "18.jpg", testing::fixed_now);
  // Setting the entries by hand plays a download recorded between the start and the arrival of
  // LedgerLoaded.
  c.state().ledger_entries = LedgerEntries{recorded};
  c.t.send(msg::LedgerLoaded{{old}});
  // The order matters as much as the content: replacing the list with the loaded one would lose
  // entry 18, and adding 18 at the end would put the newer entry last. The merged list runs 18,
  // 17.
  EXPECT_EQ(c.state().ledger_entries.to_vector(), (std::vector<Entry>{recorded, old}));
}

// The keyring may answer after the ledger file was read: the first state keeps the entries.
TEST(Start, AKeyringAnsweringAfterTheLedgerKeepsItsEntries) {
  CommandView c;
  c.t.start();
  const Entry entry = new_ledger_entry(Item{.id = 17, .extension = "jpg"}, std::nullopt,
                                       c.dir.path() / "17.jpg", testing::fixed_now);
  c.t.send(msg::LedgerLoaded{{entry}});
  c.t.send(msg::TokenLoaded{"stored-token"});
  EXPECT_TRUE(c.state().signed_in);
  // Had the handling of TokenLoaded begun with an empty ledger, entry 17 would be lost here, since
  // the file is not read a second time.
  EXPECT_EQ(c.state().ledger_entries.to_vector(), std::vector<Entry>{entry});
}

// Here the load steps really run. The token is put in the store and the entry in the ledger file
// before the view exists, and the view must bring both back without a message sent by the test.
TEST(Start, TheRuntimeReadsTheKeyringAndTheLedgerFile) {
  lumora::testing::TempDir dir;
  AppContext context = testing::command_context(dir.path(), testing::dead_base_url());
  auto store = std::make_unique<MemoryTokenStore>();
  // The token is saved before the store is moved into the context, because the pointer is null
  // afterwards.
  ASSERT_TRUE(store->save("stored-token").has_value());
  context.token_store = std::move(store);
  const Entry entry = new_ledger_entry(Item{.id = 17, .extension = "jpg"}, std::nullopt,
                                       dir.path() / "17.jpg", testing::fixed_now);
  ASSERT_TRUE(save_ledger(Ledger{.entries = {entry}}, *context.ledger_path).has_value());
  // Jobs::OnRuntime runs the steps that the tests above only record. The context is moved from
  // here, so the ledger had to be written through its path before this line.
  TestView t(std::move(context), testing::TestViewOptions{.jobs = testing::Jobs::OnRuntime});
  t.start();
  // The two reads may finish in either order, so the wait is for both: the token alone would end
  // the loading while the entries were still empty.
  ASSERT_TRUE(t.pump_until(
      [&] { return !t.view().core.token_loading && !t.view().core.state.ledger_entries.empty(); }));
  EXPECT_EQ(t.view().core.state.token, "stored-token");
  EXPECT_EQ(t.view().core.state.ledger_entries.to_vector(), std::vector<Entry>{entry});
}

// The four inputs drawn as the views draw them.
void draw_inputs(TestView& t) {
  Lumora& view = t.view();
  // The callback outlives this function, but it holds only a reference to the view, which belongs
  // to the caller's TestView and not to this stack frame.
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
  // Focus goes to the handle of the surrounding element and not to another input, so the closing
  // is tied to the search input losing focus, not to a different input gaining it.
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
  // The password is still empty, and Enter submits all the same.
  t.window->key_into(inputs.password_input, Qt::Key_Return);
  EXPECT_TRUE(view.core.state.signing_in) << "Enter in Password signs in";
  EXPECT_EQ(testing::steps_of<Effects>(t.steps()).size(), 1u);
  // No answer has been sent, so signing_in still holds and this Enter is turned away. The steps()
  // call above took the first request, so an empty list now shows that nothing was added.
  t.window->key_into(inputs.email_input, Qt::Key_Return);
  EXPECT_TRUE(testing::steps_of<Effects>(t.steps()).empty()) << "one sign-in at a time";

  t.window->type(inputs.search_input, "harbour");
  t.window->key_into(inputs.search_input, Qt::Key_Return);
  EXPECT_EQ(view.core.settings.recent_searches, std::vector<std::string>{"harbour"});

  // The dialog has to be open first; otherwise the check for nullopt below would pass whatever
  // Enter did.
  view.popups.collection_dialog = CollectionDialog{};
  t.window->type(inputs.collection_name_input, "Trips");
  t.window->key_into(inputs.collection_name_input, Qt::Key_Return);
  EXPECT_EQ(view.popups.collection_dialog, std::nullopt) << "Enter submits the dialog";
}

}  // namespace
}  // namespace lumora::app
