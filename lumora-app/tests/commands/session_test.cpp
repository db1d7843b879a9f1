// Signing in and out.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "shell/commands_fixture.hpp"

namespace lumora::app {
namespace {

using testing::CommandView;
using testing::effects_of;

// The inputs are filled before the first submit because the request takes its email and password
// from their text. That submit sets signing_in, so the two repeats yield no effects although the
// inputs still hold the same values.
TEST(SignIn, IsIgnoredWhileOneIsPending) {
  CommandView c;
  Lumora& view = c.view();
  view.controls.email_input.set_text("ann@lumora.test");
  view.controls.password_input.set_text("pw");
  EXPECT_EQ(c.t.update(msg::SubmitSignIn{}),
            effects_of(Effects{.effects = {SignIn{.email = "ann@lumora.test", .password = "pw"}}}));
  EXPECT_TRUE(c.state().signing_in);
  EXPECT_TRUE(c.t.update(msg::SubmitSignIn{}).empty());
  EXPECT_TRUE(c.t.update(msg::SubmitSignIn{}).empty());

  // The answer stores the token and asks for the feed and the library.
  const ShellEffects answered = c.t.update(
      msg::RequestAnswered{SignedIn{.result = SignInResponse{.integration_token = "token-1"}}});
  // Asserted rather than expected, because the next line indexes steps[0], which would be out of
  // bounds if the answer yielded nothing.
  ASSERT_EQ(answered.steps.size(), 1u);
  const Effects& record = std::get<Effects>(answered.steps[0]);
  EXPECT_EQ(record.token_to_store, "token-1");
  EXPECT_EQ(record.effects.size(), 2u);
  EXPECT_TRUE(c.state().signed_in);
}

TEST(LogOut, EmptiesTheInputsAndForgetsTheToken) {
  CommandView c;
  Lumora& view = c.view();
  AppState& state = c.state();
  state.signed_in = true;
  state.token = "stored-token";
  // The two generations start equal, so no list change is outstanding when the message arrives;
  // the offset going from -400 to 0 below is then the work of the log out.
  state.list_generation = 3;
  view.frame.seen_list_generation = 3;
  view.controls.grid_scroll_handle.set_offset({0, -400});
  view.controls.email_input.set_text("ann@lumora.test");
  view.controls.password_input.set_text("secret");
  view.controls.search_input.set_text("sea");
  view.controls.collection_name_input.set_text("Trips");
  view.popups.collection_dialog = CollectionDialog{};

  c.t.send(msg::LogOut{});
  EXPECT_EQ(view.controls.email_input.text(), "");
  EXPECT_EQ(view.controls.password_input.text(), "");
  EXPECT_EQ(view.controls.search_input.text(), "");
  // This input keeps its text although its dialog is closed; the other three are emptied.
  EXPECT_EQ(view.controls.collection_name_input.text(), "Trips");
  EXPECT_EQ(view.popups.collection_dialog, std::nullopt);
  EXPECT_FALSE(state.signed_in);
  EXPECT_EQ(state.token, std::nullopt);
  EXPECT_EQ(view.controls.grid_scroll_handle.offset().y, 0) << "a new list starts at its top";
  // The token is cleared and nothing is asked of the service.
  EXPECT_EQ(c.t.steps(), std::vector<Step>{Effects{.clear_token = true}});
}

}  // namespace
}  // namespace lumora::app
