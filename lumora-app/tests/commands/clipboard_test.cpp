// Texts for the clipboard: a colour, one photo's credit, the credits of a list.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/commands_fixture.hpp"

namespace lumora::app {
namespace {

using testing::CommandView;
using testing::effects_of;
using testing::photo;

// Sends the copy messages through update and compares the whole list of returned effects, so the
// clipboard text, the toast and their order are all checked at once. The photos come from the
// state's list and selection, from the message itself, or from the context menu's stored photo.
TEST(ClipboardTexts, AColourACreditAndTheCreditsOfAList) {
  CommandView c;
  AppState& state = c.state();
  Item first = photo(3);
  first.author = Author{.name = "Ann"};
  const Item second = photo(4);
  state.items = {first, second};
  // The expected lines come from the same formatter, so the test fixes which photo is credited and
  // how lines are joined, not the wording of a credit.
  const std::string first_line = format_credit_line(item_credit(state, first));
  const std::string second_line = format_credit_line(item_credit(state, second));

  // Has to run before the selection is set below: two photos are listed, yet the selection variant
  // must not fall back to the list.
  EXPECT_TRUE(c.t.update(msg::CopyCredits{CreditsOf::Selection}).empty()) << "nothing selected";
  // Each channel becomes two upper-case hex digits, zero-padded: 0 gives 00, 171 is 10 * 16 + 11
  // and gives AB, 255 gives FF.
  EXPECT_EQ(
      c.t.update(msg::CopyColor{PaletteColor{0, 171, 255}}),
      effects_of(step::WriteClipboardText{"#00ABFF"}, step::Toast{"#00ABFF copied to clipboard"}));
  EXPECT_EQ(
      c.t.update(msg::CopyCredit{first}),
      effects_of(step::WriteClipboardText{first_line}, step::Toast{"Credit copied to clipboard"}));
  // Credits follow list order with a newline between them and none after the last.
  EXPECT_EQ(c.t.update(msg::CopyCredits{CreditsOf::List}),
            effects_of(step::WriteClipboardText{first_line + "\n" + second_line},
                       step::Toast{"Copied 2 credits to clipboard"}));
  // The selection holds photo ids, not positions, so 4 picks the second photo. The toast keeps its
  // plural wording for a count of 1.
  state.selection = {4};
  EXPECT_EQ(c.t.update(msg::CopyCredits{CreditsOf::Selection}),
            effects_of(step::WriteClipboardText{second_line},
                       step::Toast{"Copied 1 credits to clipboard"}));
}

TEST(ClipboardTexts, TheContextMenusCreditIsItsPhotos) {
  CommandView c;
  // The test puts no photo in the state's list, so the credit can only come from the one stored
  // with the menu.
  c.view().popups.context_menu_item = photo(8);
  const std::string line = format_credit_line(item_credit(c.state(), photo(8)));
  EXPECT_EQ(c.t.update(msg::RunContextCommand{ContextCommand::CopyCredit}),
            effects_of(step::WriteClipboardText{line}, step::Toast{"Credit copied to clipboard"}));
}

}  // namespace
}  // namespace lumora::app
