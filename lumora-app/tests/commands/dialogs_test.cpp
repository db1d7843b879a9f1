// The collection dialog: what opens it with which text, where the keyboard goes, and the
// request each submit asks for.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "shell/commands_fixture.hpp"

namespace lumora::app {
namespace {

using testing::CommandView;
using testing::effects_of;
using testing::steps_of;
using Kind = CollectionDialogKind;

// The service requests of the kept core records, in order.
std::vector<Effect> requests_of(const ShellEffects& effects) {
  std::vector<Effect> requests;
  // Steps of other kinds, such as focus changes, are passed over, so a submit can be checked for
  // its requests alone. An effects list without core records gives an empty vector.
  for (const Effects& record : steps_of<Effects>(effects.steps)) {
    requests.insert(requests.end(), record.effects.begin(), record.effects.end());
  }
  return requests;
}

// One view is carried through the whole test, so each block starts from the dialog and the text
// the block before left behind. Moving a block changes what the later ones see.
TEST(CollectionDialog, OpensSubmitsAndCloses) {
  CommandView c;
  Lumora& view = c.view();
  c.state().signed_in = true;
  c.state().collections = {Collection{.id = 5, .title = "Beach"}};
  uikit::TextInput& name = view.controls.collection_name_input;
  // A lambda and not a stored copy, so each call reads the dialog as it stands after the latest
  // update.
  const auto dialog = [&] { return view.popups.collection_dialog; };
  // These are complete effect lists: comparing with them also shows that opening or closing asks
  // for nothing besides the focus change.
  const ShellEffects to_name = effects_of(step::Focus{FocusTarget::CollectionNameInput});
  const ShellEffects to_root = effects_of(step::Focus{FocusTarget::Root});

  // Enter with no dialog open keeps the text and asks for nothing.
  name.set_text("typed");
  EXPECT_TRUE(c.t.update(msg::SubmitCollectionDialog{}).empty());
  EXPECT_EQ(name.text(), "typed");

  // A new collection has no record yet, so 0 stands where the other kinds carry a collection id.
  EXPECT_EQ(c.t.update(msg::OpenCollectionDialog{Kind::NewCollection, 0}), to_name);
  EXPECT_EQ(dialog(), (CollectionDialog{Kind::NewCollection, 0}));
  EXPECT_EQ(name.text(), "");
  name.set_text("  Trips ");
  // The spaces around the typed name are trimmed before the request is built: "  Trips " is sent
  // as "Trips".
  const ShellEffects created = c.t.update(msg::SubmitCollectionDialog{});
  EXPECT_EQ(requests_of(created),
            std::vector<Effect>{CollectionsEdit{collections_edit::Create{.title = "Trips"}}});
  // Focus goes back to the root as the last step, after the request. std::get throws if the last
  // step is of another kind, which fails the test as well.
  EXPECT_EQ(std::get<step::Focus>(created.steps.back()), step::Focus{FocusTarget::Root});
  EXPECT_EQ(dialog(), std::nullopt);

  EXPECT_EQ(c.t.update(msg::OpenCollectionDialog{Kind::EditCollection, 5}), to_name);
  // The field starts with the title looked up by id, so an edit begins from the current name.
  EXPECT_EQ(name.text(), "Beach");
  // Delete from the open edit dialog replaces it and empties the field.
  (void)c.t.update(msg::OpenCollectionDialog{Kind::DeleteCollection, 5});
  EXPECT_EQ(dialog(), (CollectionDialog{Kind::DeleteCollection, 5}));
  EXPECT_EQ(name.text(), "");
  EXPECT_EQ(c.t.update(msg::CloseCollectionDialog{}), to_root);
  EXPECT_EQ(dialog(), std::nullopt);

  (void)c.t.update(msg::OpenCollectionDialog{Kind::EditCollection, 99});  // no such collection
  EXPECT_EQ(name.text(), "");
  (void)c.t.update(msg::CloseCollectionDialog{});

  (void)c.t.update(msg::OpenCollectionDialog{Kind::EditCollection, 5});
  name.set_text("Beaches");
  const ShellEffects renamed = c.t.update(msg::SubmitCollectionDialog{});
  // The new title is in the state as soon as the submit returns, with no answer from the service
  // involved. The request then carries both the title and the id.
  EXPECT_EQ(c.state().collections.front().title, "Beaches");
  EXPECT_EQ(requests_of(renamed),
            (std::vector<Effect>{LibraryEdit{library_edit::RenameCollection{"Beaches", 5}}}));
  (void)c.t.update(msg::CloseCollectionDialog{});
  EXPECT_EQ(name.text(), "Beaches") << "kept until the next open";

  (void)c.t.update(msg::OpenCollectionDialog{Kind::DeleteCollection, 5});
  const std::vector<Effect> deleted = requests_of(c.t.update(msg::SubmitCollectionDialog{}));
  // Stops the test here if there is no request, since front() on an empty vector is undefined.
  ASSERT_FALSE(deleted.empty());
  // Only the first request is compared, so the submit may ask for more after the deletion.
  EXPECT_EQ(deleted.front(), Effect{CollectionsEdit{collections_edit::Delete{.id = 5}}});
}

// The test above compares the focus steps as values. This one uses send and a window, and checks
// where the focus really ends up.
TEST(CollectionDialog, TheKeyboardFollowsTheDialog) {
  CommandView c;
  Lumora& view = c.view();
  uikit::TestWindow& window = *c.t.window;
  // Both focus targets have to be in the rendered tree: the outer element tracks the root's
  // handle, and the name input sits inside it.
  window.set_render([&view](uikit::Cx& cx) -> uikit::Element& {
    return cx.div()
        .size_full()
        .track_focus(view.controls.focus_handle)
        .child(cx.div().w(300).h(30).child(cx.input_view(view.controls.collection_name_input)));
  });
  // Draws one frame before the first message, so both targets have been rendered by the time the
  // focus moves.
  window.frame();
  c.t.send(msg::OpenCollectionDialog{Kind::NewCollection, 0});
  EXPECT_TRUE(view.controls.collection_name_input.is_focused(window));
  c.t.send(msg::CloseCollectionDialog{});
  EXPECT_TRUE(window.is_focused(view.controls.focus_handle));
}

}  // namespace
}  // namespace lumora::app
